#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of the version files that -bump writes beside
# CHANGELOG.md (package.json and package-lock.json, Cargo.toml and
# Cargo.lock, pyproject.toml), with real git: only the version values
# change, byte for byte, and a broken file or a refused commit changes
# nothing.

load release_helpers

# put FILE TEXT: writes TEXT (printf's format, so \r\n and \t) to FILE.
put() { printf "$2" > "$1"; }

# commit_all MESSAGE: commits every file of the work tree.
commit_all() {
  git add -A
  TICK=$((TICK + 60))
  GIT_AUTHOR_DATE="$TICK +0000" GIT_COMMITTER_DATE="$TICK +0000" \
    git commit -q -m "$1"
}

# bats test_tags=ordinary
@test "-bump writes package.json and a tracked package-lock.json: only the top-level versions change, byte for byte" {
  put package.json '{\r\n\t"name": "p",\r\n\t"version": "1.3.0",\r\n\t"dependencies": {\r\n\t\t"version": "^1.0.0"\r\n\t},\r\n\t"x": { "version" : "1.3.0" }\r\n}'
  put package-lock.json '{\n  "name": "p",\n  "version": "1.3.0",\n  "lockfileVersion": 3,\n  "packages": {\n    "": {\n      "name": "p",\n      "version": "1.3.0"\n    },\n    "node_modules/version": {\n      "version": "1.3.0"\n    }\n  }\n}\n'
  commit_all 'chore: start the package'
  git tag v1.3.0
  c 'feat(cli): new flag'
  run_cmt '' -bump
  expect_status 0
  expect_bytes "$ERR" ''
  expect_bytes package.json $'{\r\n\t"name": "p",\r\n\t"version": "1.4.0",\r\n\t"dependencies": {\r\n\t\t"version": "^1.0.0"\r\n\t},\r\n\t"x": { "version" : "1.3.0" }\r\n}'
  expect_bytes package-lock.json '{
  "name": "p",
  "version": "1.4.0",
  "lockfileVersion": 3,
  "packages": {
    "": {
      "name": "p",
      "version": "1.4.0"
    },
    "node_modules/version": {
      "version": "1.3.0"
    }
  }
}
'
  [[ $(git show --name-only --format= HEAD) == $'CHANGELOG.md\npackage-lock.json\npackage.json' ]]
  [[ -z $(git status --porcelain) ]]
  [[ $(git describe --exact-match) == v1.4.0 ]]
}

@test "-bump writes Cargo.toml and the crate's entry of a tracked Cargo.lock; pyproject.toml of both kinds" {
  put Cargo.toml '# 说明\n[package]\nname = "demo"   # the crate\nversion = "0.2.0"\n\n[dependencies]\nserde = { version = "1.0" }'
  put Cargo.lock 'version = 3\n\n[[package]]\nname = "demo"\nversion = "0.2.0"\n\n[[package]]\nname = "serde"\nversion = "1.0.0"\n'
  put pyproject.toml '[project]\r\nname = "demo"\r\nversion = '"'0.2.0'"'  # kept in step\r\n'
  commit_all 'chore: start the crate'
  git tag 0.2.0
  c 'fix(io): flush'
  run_cmt '' -bump
  expect_status 0
  expect_bytes Cargo.toml $'# 说明\n[package]\nname = "demo"   # the crate\nversion = "0.2.1"\n\n[dependencies]\nserde = { version = "1.0" }'
  expect_bytes Cargo.lock $'version = 3\n\n[[package]]\nname = "demo"\nversion = "0.2.1"\n\n[[package]]\nname = "serde"\nversion = "1.0.0"\n'
  expect_bytes pyproject.toml $'[project]\r\nname = "demo"\r\nversion = \'0.2.1\'  # kept in step\r\n'
  [[ $(git show --name-only --format= HEAD) == $'CHANGELOG.md\nCargo.lock\nCargo.toml\npyproject.toml' ]]

  git rm -q --cached Cargo.lock
  echo Cargo.lock > .gitignore
  put pyproject.toml '[tool.poetry]\nname = "demo"\nversion = "0.2.1"\n[tool.poetry.dependencies]\nversion = "5"\n'
  commit_all 'build: poetry, and no lock file'
  c 'feat(io): read'
  run_cmt '' -bump
  expect_status 0
  expect_bytes pyproject.toml $'[tool.poetry]\nname = "demo"\nversion = "0.3.0"\n[tool.poetry.dependencies]\nversion = "5"\n'
  grep -q '^version = "0.2.1"$' Cargo.lock
  [[ $(git show --name-only --format= HEAD) == $'CHANGELOG.md\nCargo.toml\npyproject.toml' ]]
}

@test "-bump names the files whose version comes from elsewhere or is missing, and leaves them alone" {
  put Cargo.toml '[package]\nname = "member"\nversion.workspace = true\n'
  put pyproject.toml '[project]\nname = "p"\ndynamic = ["version"]\n'
  put package.json '{"name": "p", "private": true}\n'
  commit_all 'chore: start'
  c 'feat(a): one'
  state before
  run_cmt '' -bump
  expect_status 0
  expect_bytes "$ERR" 'package.json 中没有版本号，未写入新版本
Cargo.toml 的版本号取自别处，未写入新版本
pyproject.toml 的版本号取自别处，未写入新版本
'
  [[ $(git show --name-only --format= HEAD) == CHANGELOG.md ]]
  [[ -z $(git status --porcelain) ]]
  git diff --quiet HEAD~1 -- Cargo.toml pyproject.toml package.json
}

# state: what -bump must leave as it was.
state() {
  { git rev-parse HEAD; git tag; git status --porcelain; cat CHANGELOG.md package.json package-lock.json 2>/dev/null || echo none; } > "$BATS_TEST_TMPDIR/state.$1"
}

@test "-bump changes nothing: a package.json that does not parse, a version file not committed, a refused commit" {
  put package.json '{\n  "name": "p",\n  "version": "1.0.0",\n}\n'
  put package-lock.json '{"version": "1.0.0", "packages": {"": {"version": "1.0.0"}}}'
  commit_all 'chore: start'
  c 'feat(a): one'
  state before
  run_cmt '' -bump
  expect_status 2
  expect_bytes "$ERR" $'package.json:4:1: 错误: 不是有效的 JSON：缺少键名\n'
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"

  put package.json '{"version": "1.0.0"}'
  state before
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'package.json 有未提交的修改，未发布新版本\n'
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"
  commit_all 'fix: package.json parses'

  printf '#!/bin/sh\necho refused by the hook\nexit 1\n' > .git/hooks/commit-msg
  chmod 755 .git/hooks/commit-msg
  state before
  run_cmt '' -bump
  expect_status 1
  grep -q 'refused by the hook' "$OUT"
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"
}
