#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of workspaces: the packages found from pnpm-workspace.yaml,
# package.json's "workspaces" and Cargo.toml's [workspace] in a real git
# repository, their scopes in the dialogue, check-scope as a real commit-msg
# hook and over a history, and -bump writing every package's version.

load release_helpers

# pkg DIR NAME [MORE]: a package.json named NAME in DIR (MORE: further
# members, as JSON text after a comma).
pkg() {
  mkdir -p "$1"
  printf '{\n  "name": "%s",\n  "version": "1.0.0"%s\n}\n' "$2" "${3:+, $3}" \
    > "$1/package.json"
}

# crate DIR NAME [MORE]: a Cargo.toml of the crate NAME in DIR.
crate() {
  mkdir -p "$1"
  printf '[package]\nname = "%s"\nversion = "1.0.0"\n%s' "$2" "${3:-}" \
    > "$1/Cargo.toml"
}

commit_all() {
  git add -A
  TICK=$((TICK + 60))
  GIT_AUTHOR_DATE="$TICK +0000" GIT_COMMITTER_DATE="$TICK +0000" \
    git commit -q -m "$1"
}

# scope_list: runs the dialogue through a pipe up to the scope question and
# sets LIST to the numbered scopes it showed.
scope_list() {
  run_cmt $'1\n'
  expect_status 1
  LIST=$(sed -n "s/^\(\[[0-9]*\] [^:]*\)\$/\1/p" "$OUT" | tr '\n' ' ')
}

# bats test_tags=ordinary
@test "pnpm-workspace.yaml: '**' and '!' globs, through git's pathspecs, tracked packages only" {
  printf 'packages:\n  - "packages/**"\n  - apps/*\n  - "!**/fixtures/**"\n' \
    > pnpm-workspace.yaml
  pkg packages/ui @org/ui
  pkg packages/tools/lint lint
  pkg packages/ui/fixtures/demo demo
  pkg apps/web web '"private": true'
  pkg apps/web/deep deep
  pkg other/x x
  pkg packages/ui/node_modules/dep dep
  commit_all 'chore: packages'
  pkg packages/untracked untracked
  scope_list
  [[ "$LIST" == "[1] web [2] lint [3] ui " ]] || {
    echo "$LIST"
    return 1
  }
}

@test "package.json \"workspaces\": an array, an object with \"packages\"; Cargo.toml [workspace] members and exclude" {
  printf '{"name": "top", "workspaces": ["pk/*", "!pk/b"]}\n' > package.json
  pkg pk/a a
  pkg pk/b b
  pkg pk/c @scope/c
  commit_all 'chore: npm'
  scope_list
  [[ "$LIST" == "[1] a [2] c " ]] || { echo "$LIST"; return 1; }

  printf '{"workspaces": {"packages": ["pk/b"]}}\n' > package.json
  commit_all 'chore: yarn'
  scope_list
  [[ "$LIST" == "[1] b " ]] || { echo "$LIST"; return 1; }

  git rm -q package.json
  printf '[workspace]\nmembers = ["crates/*"]\nexclude = ["crates/old"]\n' \
    > Cargo.toml
  crate crates/core core
  crate crates/old old
  crate crates/cli app-cli $'publish = false\n'
  commit_all 'chore: cargo'
  scope_list
  [[ "$LIST" == "[1] app-cli [2] core " ]] || { echo "$LIST"; return 1; }
  # The team's scopes come first; a listed package joins, named by its
  # directory when it has no package file.
  printf '[scope]\nvalues = ["deps", "core"]\n[[packages]]\npath = "tools/gen"\n' \
    > .git-cmt.toml
  scope_list
  [[ "$LIST" == "[1] deps [2] core [3] app-cli [4] gen " ]] || {
    echo "$LIST"
    return 1
  }
  # With no other scope allowed, the packages' scopes are.
  printf '[scope]\nvalues = ["deps"]\nothers = false\n' > .git-cmt.toml
  printf 'feat(core): x\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 0
  printf 'feat(nope): x\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 1
}

@test "through a pipe, a workspace that cannot be read stops the dialogue before its first question, with status 2" {
  printf 'packages: [\n' > pnpm-workspace.yaml
  run_cmt $'1\n'
  expect_status 2
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'pnpm-workspace.yaml:2:1: 错误: 不是有效的 YAML：did not find expected node content\n'

  # A listed package whose scope is a found one's.
  printf 'packages:\n  - "packages/*"\n' > pnpm-workspace.yaml
  printf '[[packages]]\npath = "packages/b"\nscope = "x"\n' > .git-cmt.toml
  pkg packages/a @org/x
  pkg packages/b @other/b
  git add -A
  run_cmt $'1\n'
  expect_status 2
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'.git-cmt.toml:2:8: 错误: 包的范围 "x" 与 packages/a 的包相同\n'
}

# A workspace with check-scope: packages/app, packages/app/plugins/x (nested)
# and packages/utils, and a hook that runs the check.
check_scope_workspace() {
  printf 'packages:\n  - "packages/**"\n' > pnpm-workspace.yaml
  printf '[workspace]\ncheck-scope = true\n[scope]\nrequired = false\n' > .git-cmt.toml
  pkg packages/app @org/app
  pkg packages/app/plugins/x x
  pkg packages/utils utils
  commit_all 'chore: packages'
  printf '#!/bin/sh\nexec %q -check "$1"\n' "$GIT_CMT" > .git/hooks/commit-msg
  chmod 755 .git/hooks/commit-msg
}

# bats test_tags=ordinary
@test "check-scope as a commit-msg hook: a table of headers against the staged changes" {
  check_scope_workspace
  NONE='（改动的包：无）'
  # FILES|HEADER|STATUS|DIAGNOSTIC (empty: none)
  while IFS='|' read -r files header want said; do
    git reset -q --hard
    for f in $files; do echo "$header" >> "$f"; done
    git add -A
    status=0
    git commit -q -m "$header" 2> "$ERR" || status=$?
    if [[ $status != "$want" ]] || { [[ -n $said ]] && ! grep -qF -- "$said" "$ERR"; }; then
      echo "$files / $header: status $status, expected $want; said:"
      cat "$ERR"
      return 1
    fi
    [[ $status != 0 ]] || git reset -q --soft HEAD~1
  done <<'TABLE'
packages/app/a.js|feat(app): change the app|0|
packages/app/plugins/x/a.js|feat(x): change x|0|
packages/app/plugins/x/a.js packages/utils/u.js|fix(utils): both|0|
packages/app/plugins/x/a.js|feat(app): only x|1|.git/COMMIT_EDITMSG:1:6: 错误: 范围 'app' 指的是包 @org/app，但这次提交没有改动它（改动的包：x）
packages/utils/u.js packages/app/a.js|feat(x): not x|1|范围 'x' 指的是包 x，但这次提交没有改动它（改动的包：@org/app、utils）
README.md|docs(utils): only the readme|1|（改动的包：无）
README.md|docs(readme): no package|0|
README.md|docs: no scope|0|
README.md|fixup! feat(app): squash me|0|
README.md|chore(release): v1.0.0|0|
TABLE
}

@test "check-scope as a hook: a git that cannot list the staged paths fails the check only when the header names a package" {
  check_scope_workspace
  echo a >> packages/app/a.js
  git add -A
  # A git whose listing of the staged paths fails.
  local failing="$BATS_TEST_TMPDIR/failing-bin"
  mkdir -p "$failing"
  printf '#!/bin/bash\nif [[ "$1" == diff ]]; then echo broken >&2; exit 128; fi\nexec %q "$@"\n' \
    "$REAL_GIT" > "$failing/git"
  chmod 755 "$failing/git"
  CMT_ENV=("PATH=$failing:$PATH")
  printf 'feat(app): change the app\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 2
  expect_bytes "$ERR" $'git diff --cached 以状态 128 结束，无法检查范围所指的包\n'
  printf 'docs(readme): no package\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 0
  expect_bytes "$ERR" ''
}

@test "check-scope as a hook: git's comment settings count where they decide the header's line" {
  check_scope_workspace
  git config core.commentChar ';'
  echo a >> packages/app/a.js
  git add -A
  printf 'feat(app): change the app\n; a comment\n' > "$IN"
  CMT_ENV=(GIT_EDITOR=vi)
  run_cmt_on_input -check -
  expect_status 0
  expect_bytes "$ERR" ''
  printf 'feat(utils): change utils\n; a comment\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 1
  grep -qF "范围 'utils' 指的是包 utils，但这次提交没有改动它（改动的包：@org/app）" "$ERR"
}

@test "check-scope over a history: each commit against its own paths, from one git log" {
  check_scope_workspace
  rm .git/hooks/commit-msg
  base=$(git rev-parse HEAD)
  echo a >> packages/app/a.js
  echo u >> packages/utils/u.js
  commit_all 'feat(utils): two packages'
  echo r >> README.md
  commit_all 'docs(app): no package'
  echo x >> packages/app/plugins/x/x.js
  commit_all 'fix(x): nested'
  git mv packages/utils/u.js packages/app/u.js
  commit_all 'refactor(utils): moved out of utils'
  run_cmt '' -check-range "$base..HEAD"
  expect_status 1
  expect_bytes "$ERR" "$(short HEAD~2):1:6: 错误: 范围 'app' 指的是包 @org/app，但这次提交没有改动它（改动的包：无）
docs(app): no package
     ^
已检查 4 个提交，跳过 0 个，不符合约定 1 个
"
  # Without check-scope the same history conforms.
  git rm -q --cached .git-cmt.toml
  rm .git-cmt.toml
  run_cmt '' -check-range "$base..HEAD"
  expect_status 0
}

# bats test_tags=ordinary
@test "fixed mode: -bump writes the one version into every released package's file, in the one release commit" {
  printf '{\n  "name": "top",\n  "version": "1.0.0",\n  "workspaces": ["packages/*"]\n}\n' \
    > package.json
  pkg packages/a a
  pkg packages/b b '"private": true'
  pkg packages/c c
  printf '[[packages]]\npath = "packages/c"\ntag-prefix = "c-"\n' > .git-cmt.toml
  commit_all 'chore: packages'
  git tag v1.0.0
  echo x > packages/a/x.js
  commit_all 'feat(a): new'
  run_cmt '' -bump
  expect_status 0
  expect_bytes "$ERR" ''
  [[ $(git tag --points-at HEAD) == v1.1.0 ]]
  [[ $(git log -1 --format=%s) == 'chore(release): v1.1.0' ]]
  [[ $(git show --name-only --format= HEAD | sort | tr '\n' ' ') == "CHANGELOG.md package.json packages/a/package.json packages/c/package.json " ]]
  grep -q '"version": "1.1.0"' packages/a/package.json
  grep -q '"version": "1.0.0"' packages/b/package.json
  [[ -z $(git status --porcelain) ]]

  # A package file with uncommitted changes stops it; a refused commit
  # puts every file back.
  c 'fix(a): more'
  echo ' ' >> packages/c/package.json
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'packages/c/package.json 有未提交的修改，未发布新版本\n'
  git checkout -q packages/c/package.json
  printf '#!/bin/sh\nexit 1\n' > .git/hooks/pre-commit
  chmod 755 .git/hooks/pre-commit
  run_cmt '' -bump
  expect_status 1
  [[ -z $(git status --porcelain) ]] || { git status --porcelain; return 1; }
  [[ -z $(git tag --points-at HEAD) ]]

  # A package file that does not parse: the dialogue goes on, -bump tells
  # where.
  rm .git/hooks/pre-commit
  printf '{\n  "name": }\n' > packages/a/package.json
  commit_all 'chore: break a'
  scope_list
  [[ "$LIST" == "[1] a [2] b [3] c " ]] || { echo "$LIST"; return 1; }
  run_cmt '' -bump
  expect_status 2
  expect_bytes "$ERR" $'packages/a/package.json:2:11: 错误: 不是有效的 JSON：无效的值\n'
}
