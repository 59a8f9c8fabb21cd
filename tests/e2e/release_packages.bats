#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of the release modes in an independent workspace, where
# each package has its own tags, CHANGELOG.md and version: which commits are
# a package's (a nested package's files are not its parent's, a merge is no
# change, a commit touching two counts for both), -package, -next-version
# and -bump of every package from one listing, and -bump as all or nothing.

load release_helpers

# pkg DIR NAME [MORE]: a package.json named NAME in DIR.
pkg() {
  mkdir -p "$1"
  printf '{\n  "name": "%s",\n  "version": "1.0.0"%s\n}\n' "$2" "${3:+, $3}" \
    > "$1/package.json"
}

# change MESSAGE PATH...: appends a line to each PATH and commits them.
change() {
  local message=$1 path
  shift
  for path in "$@"; do
    mkdir -p "$(dirname "$path")"
    echo "$TICK" >> "$path"
  done
  git add -A
  TICK=$((TICK + 60))
  GIT_AUTHOR_DATE="$TICK +0000" GIT_COMMITTER_DATE="$TICK +0000" \
    git commit -q -m "$message"
}

# A pnpm workspace of ui (with a nested package ui/plugins/x), utils, core
# and a private playground, each released once as 1.0.0.
workspace() {
  printf 'packages:\n  - "packages/**"\n  - playground\n' > pnpm-workspace.yaml
  printf '[workspace]\nindependent = true\n' > .git-cmt.toml
  pkg packages/ui @org/ui
  pkg packages/ui/plugins/x @org/x
  pkg packages/utils @org/utils
  pkg packages/core @org/core
  pkg playground playground '"private": true'
  change 'chore: packages' README.md
  local name
  for name in ui x utils core; do git tag "@org/$name@1.0.0"; done
  trunk=$(git branch --show-current)
}

# bats test_tags=ordinary
@test "independent: each package's commits, -next-version of all and of one, -changelog of one" {
  workspace
  change 'feat(ui): a button' packages/ui/button.js
  local button both faster
  button=$(short HEAD)
  change 'fix: utils and core both' packages/utils/u.js packages/core/c.js
  both=$(short HEAD)
  change 'docs: readme only' README.md
  change 'not conventional, and in no package' README.md
  change 'feat(x): nested, not ui' packages/ui/plugins/x/x.js
  change 'fix(playground): private' playground/p.js
  # A side branch's commit counts, also when the trunk made the same change
  # (git's default simplification would hide it); the merge does not.
  git checkout -q -b side
  echo same > packages/core/side.js
  change 'fix(core): on a side branch'
  git checkout -q "$trunk"
  echo same > packages/core/side.js
  change 'perf(ui): faster' packages/ui/fast.js
  faster=$(short HEAD)
  git merge -q --no-ff -m 'Merge branch side' side
  # A package never released, made in a root commit of its own (which git
  # shows no change of when log.showRoot is false): its first version.
  git checkout -q --orphan zeta
  git rm -rq --cached .
  git clean -fdxq
  pkg packages/zeta zeta
  change 'feat(zeta): first' packages/zeta/z.js
  git checkout -q "$trunk"
  git merge -q --allow-unrelated-histories -m 'Merge branch zeta' zeta
  git config log.showRoot false

  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'@org/core@1.0.1\n@org/ui@1.1.0\n@org/x@1.1.0\n@org/utils@1.0.1\nzeta@0.1.0\n'
  expect_bytes "$ERR" ''
  run_cmt '' -next-version -package utils
  expect_status 0
  expect_bytes "$OUT" $'@org/utils@1.0.1\n'

  run_cmt '' -changelog - -package @org/ui
  expect_status 0
  expect_bytes "$OUT" "## 未发布

### 新的功能

- **ui:** a button ($button)

### 性能提高

- **ui:** faster ($faster)

## @org/ui@1.0.0 (2005-04-07)
"
  run_cmt '' -changelog - -package core
  expect_status 0
  expect_bytes "$OUT" "## 未发布

### 修补错误

- **core:** on a side branch ($(short side))
- utils and core both ($both)

### 性能提高

- **ui:** faster ($faster)

## @org/core@1.0.0 (2005-04-07)
"

  # A file moved from one package to another changes both, listed alone or
  # with the others.
  git mv packages/utils/u.js packages/core/moved.js
  change 'feat: move u from utils to core'
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'@org/core@1.1.0\n@org/ui@1.1.0\n@org/x@1.1.0\n@org/utils@1.1.0\nzeta@0.1.0\n'
  run_cmt '' -next-version -package utils
  expect_bytes "$OUT" $'@org/utils@1.1.0\n'
}

# bats test_tags=ordinary
@test "-package: by name or scope; unknown, private, outside an independent workspace; -changelog asks for it" {
  workspace
  # A package file without a name (a test fixture) is not released either.
  mkdir -p packages/ui/fixture
  echo '{"version": "1.0.0"}' > packages/ui/fixture/package.json
  change 'fix(ui): one' packages/ui/a.js packages/ui/fixture/f.js
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'@org/ui@1.0.1\n'
  local row args want
  while IFS='|' read -r args want; do
    read -ra row <<< "$args"
    run_cmt '' "${row[@]}"
    expect_status 2
    expect_bytes "$ERR" "$want"$'\n'
    expect_bytes "$OUT" ''
  done << 'EOF'
-next-version -package uu|工作区中没有名为 'uu' 的包，已有的包：@org/core、@org/ui、fixture、@org/x、@org/utils、playground；是否想写 'ui'?
-bump -package nothing-like-it|工作区中没有名为 'nothing-like-it' 的包，已有的包：@org/core、@org/ui、fixture、@org/x、@org/utils、playground
-bump -package fixture|包 fixture 不发布（私有，或其包文件没有 name）；要发布它，请在 .git-cmt.toml 的 [[packages]] 中列出它
-next-version -package playground|包 playground 不发布（私有，或其包文件没有 name）；要发布它，请在 .git-cmt.toml 的 [[packages]] 中列出它
-changelog -|各包独立发布，-changelog 要用 -package 指明写哪个包的更新日志
EOF
  run_cmt '' -next-version -package ui
  expect_status 0
  expect_bytes "$OUT" $'@org/ui@1.0.1\n'

  printf '[workspace]\nindependent = false\n' > .git-cmt.toml
  run_cmt '' -next-version -package ui
  expect_status 2
  expect_bytes "$ERR" $'-package 只用于各包独立发布的工作区（.git-cmt.toml 的 [workspace] 中 independent = true）\n'
}

# bats test_tags=ordinary
@test "-bump of three packages: their files in one commit, three annotated tags, -notes of a package tag, -check passes the commit" {
  workspace
  git remote add origin https://github.com/example/mono.git
  change 'feat(ui): a button' packages/ui/button.js
  change 'fix: utils and core both' packages/utils/u.js packages/core/c.js
  change 'docs: top only' README.md
  printf '# 更新日志\n\n## @org/core@1.0.0 (2005-04-07)\n\nold words\n' \
    > packages/core/CHANGELOG.md
  git add -A && git commit -q -m 'docs(core): the changelog so far'
  local today fix
  today=$(date +%Y-%m-%d)
  fix=$(git rev-parse $trunk~2)

  run_cmt '' -bump
  expect_status 0
  [[ $(git log -1 --format=%B) == $'chore(release): 发布 3 个包\n\n@org/core@1.0.1\n@org/ui@1.1.0\n@org/utils@1.0.1' ]] ||
    { git log -1 --format=%B; return 1; }
  [[ $(git show --name-only --format= HEAD | tr '\n' ' ') == "packages/core/CHANGELOG.md packages/core/package.json packages/ui/CHANGELOG.md packages/ui/package.json packages/utils/CHANGELOG.md packages/utils/package.json " ]] ||
    { git show --name-only --format= HEAD; return 1; }
  [[ $(git tag --points-at HEAD | tr '\n' ' ') == "@org/core@1.0.1 @org/ui@1.1.0 @org/utils@1.0.1 " ]]
  [[ $(git cat-file -t @org/ui@1.1.0) == tag ]]
  [[ ! -e CHANGELOG.md && -z $(git status --porcelain) ]]
  grep -q '"version": "1.1.0"' packages/ui/package.json
  grep -q '"version": "1.0.0"' packages/ui/plugins/x/package.json
  expect_bytes packages/core/CHANGELOG.md "# 更新日志

## [@org/core@1.0.1](https://github.com/example/mono/compare/@org/core@1.0.0...@org/core@1.0.1) ($today)

### 修补错误

- utils and core both ([${fix:0:7}](https://github.com/example/mono/commit/$fix))

## @org/core@1.0.0 (2005-04-07)

old words
"
  local section="### 修补错误

- utils and core both ([${fix:0:7}](https://github.com/example/mono/commit/$fix))"
  [[ $(git tag -l --format='%(contents)' @org/core@1.0.1) == "## [@org/core@1.0.1](https://github.com/example/mono/compare/@org/core@1.0.0...@org/core@1.0.1) ($today)"$'\n\n'"$section" ]] ||
    { git tag -l --format='%(contents)' @org/core@1.0.1; return 1; }
  run_cmt '' -notes @org/core@1.0.1
  expect_status 0
  expect_bytes "$OUT" "$section"$'\n'
  run_cmt '' -notes @org/cor@1.0.1
  expect_status 1
  expect_bytes "$ERR" $'\'@org/cor@1.0.1\' 不是 HEAD 可及的版本标签；是否想写 \'@org/core@1.0.1\'?\n'
  # With -package, the tag must be that package's; the suggestion too.
  run_cmt '' -notes @org/core@1.0.1 -package utils
  expect_status 1
  expect_bytes "$ERR" $'\'@org/core@1.0.1\' 不是 HEAD 可及的版本标签\n'
  run_cmt '' -notes @org/utils@1.0.1 -package utils
  expect_status 0

  git log -1 --format=%B > "$BATS_TEST_TMPDIR/release.msg"
  run_cmt '' -check "$BATS_TEST_TMPDIR/release.msg"
  expect_status 0
  run_cmt '' -next-version
  expect_status 1
  expect_bytes "$ERR" $'没有需要发布的提交\n'

  # One package alone: its tag names the commit.
  change 'fix(utils): again' packages/utils/u.js
  run_cmt '' -bump -package utils
  expect_status 0
  [[ $(git log -1 --format=%B) == 'chore(release): @org/utils@1.0.2' ]]
  [[ $(git tag --points-at HEAD) == @org/utils@1.0.2 ]]
}

# bats test_tags=ordinary
@test "-bump is all or nothing: an existing tag, an uncommitted file and a refused commit stop it with every file as it was" {
  workspace
  change 'feat(ui): a button' packages/ui/button.js
  change 'fix(core): a fix' packages/core/c.js
  # The tag the next core release would take, on a line HEAD does not reach.
  git checkout -q -b elsewhere $trunk~1
  change 'fix(core): elsewhere' packages/core/e.js
  git tag @org/core@1.0.1
  git checkout -q "$trunk"
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'标签 @org/core@1.0.1 已存在，未发布新版本\n'
  git tag -d @org/core@1.0.1 > /dev/null

  echo '// mine' >> packages/ui/package.json
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'packages/ui/package.json 有未提交的修改，未发布新版本\n'
  git checkout -q packages/ui/package.json
  echo 'notes of mine' > packages/core/CHANGELOG.md
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'packages/core/CHANGELOG.md 有未提交的修改，未发布新版本\n'
  rm packages/core/CHANGELOG.md

  printf '# 更新日志\n' > packages/ui/CHANGELOG.md
  git add -A && git commit -q -m 'docs(ui): start a changelog'
  printf '#!/bin/sh\nexit 1\n' > .git/hooks/pre-commit
  chmod 755 .git/hooks/pre-commit
  local before
  before=$(git rev-parse HEAD)
  run_cmt '' -bump
  expect_status 1
  [[ $(git rev-parse HEAD) == "$before" && -z $(git tag --points-at HEAD) ]]
  [[ -z $(git status --porcelain --untracked-files=all) ]] ||
    { git status --porcelain --untracked-files=all; return 1; }
  expect_bytes packages/ui/CHANGELOG.md $'# 更新日志\n'
}

@test "independent pre-releases and a Cargo workspace: each crate's own rc numbers and its Cargo.toml" {
  printf '[workspace]\nmembers = ["crates/*"]\n' > Cargo.toml
  printf '[workspace]\nindependent = true\n' > .git-cmt.toml
  local crate
  for crate in a b; do
    mkdir -p crates/$crate
    printf '[package]\nname = "%s"\nversion = "0.1.0"\n' $crate > crates/$crate/Cargo.toml
  done
  change 'chore: crates' README.md
  git tag a@0.1.0
  git tag b@0.1.0
  git tag a@0.2.0-rc.1 "$(git rev-parse HEAD)"
  change 'feat(a): one' crates/a/lib.rs
  change 'fix(b): two' crates/b/lib.rs
  run_cmt '' -next-version -pre rc
  expect_status 0
  expect_bytes "$OUT" $'a@0.2.0-rc.2\nb@0.1.1-rc.1\n'
  run_cmt '' -bump -pre rc -package b
  expect_status 0
  [[ $(git log -1 --format=%s) == 'chore(release): b@0.1.1-rc.1' ]]
  expect_bytes crates/b/Cargo.toml $'[package]\nname = "b"\nversion = "0.1.1-rc.1"\n'
  expect_bytes crates/a/Cargo.toml $'[package]\nname = "a"\nversion = "0.1.0"\n'
  grep -q '^## b@0.1.1-rc.1 ' crates/b/CHANGELOG.md

  # The next pre-release is compared with the one before it.
  git remote add origin https://github.com/example/crates.git
  change 'fix(b): three' crates/b/lib.rs
  run_cmt '' -bump -pre rc -package b
  expect_status 0
  grep -q '^## \[b@0.1.1-rc.2\](https://github.com/example/crates/compare/b@0.1.1-rc.1...b@0.1.1-rc.2) ' crates/b/CHANGELOG.md ||
    { cat crates/b/CHANGELOG.md; return 1; }

  # The stable release folds the pre-release's section into its own.
  run_cmt '' -bump -package b
  expect_status 0
  [[ $(git log -1 --format=%s) == 'chore(release): b@0.1.1' ]]
  ! grep -q 'rc.1' crates/b/CHANGELOG.md
  [[ $(grep -c '^- \*\*b:\*\* two' crates/b/CHANGELOG.md) == 1 ]]
  grep -q '^## \[b@0.1.1\](https://github.com/example/crates/compare/b@0.1.0...b@0.1.1) ' crates/b/CHANGELOG.md

  # A crate whose version is the workspace's: told, and left alone.
  mkdir -p crates/c
  printf '[package]\nname = "c"\nversion.workspace = true\n' > crates/c/Cargo.toml
  change 'feat(c): new crate' crates/c/lib.rs
  run_cmt '' -bump -package c
  expect_status 0
  expect_bytes "$ERR" $'crates/c/Cargo.toml 的版本号取自别处，未写入新版本\n'
  [[ $(git tag --points-at HEAD) == c@0.1.0 ]]
  [[ $(git show --name-only --format= HEAD) == crates/c/CHANGELOG.md ]]
}

@test "a package's changelog: a heading of a release HEAD does not reach is replaced; a revert counts in the package it changes" {
  workspace
  printf '# 更新日志\n\n## @org/core@1.0.1 (2005-04-07)\n\nfrom a hot-fix line\n\n## @org/core@1.0.0 (2005-04-07)\n\nfirst\n' \
    > packages/core/CHANGELOG.md
  change 'docs(core): the changelog so far'
  # 1.0.1 was tagged on a hot-fix line that HEAD does not reach.
  git checkout -q -b hotfix
  change 'fix(core): hot' packages/core/hot.js
  git tag @org/core@1.0.1
  git checkout -q "$trunk"
  change 'feat(core): try' packages/core/try.js
  local tried
  tried=$(git rev-parse HEAD)
  # The revert of a core commit that also changes ui: it is ui's too, and
  # it shows there, though the commit it reverts is not ui's.
  git revert --no-commit HEAD
  echo r >> packages/ui/r.js
  git add -A
  git commit -q -m "Revert \"feat(core): try\"" -m "This reverts commit $tried."
  change 'feat(ui)：full-width colon' packages/ui/w.js
  run_cmt '' -changelog - -package ui
  expect_status 0
  expect_bytes "$ERR" $'略过 1 个不符合约定的提交，其中 1 个用了全角标点\n'
  expect_bytes "$OUT" "## 未发布

### 撤销

- Revert \"feat(core): try\" ($(short HEAD~1))

## @org/ui@1.0.0 (2005-04-07)
"
  run_cmt '' -bump -package core
  expect_status 1
  expect_bytes "$ERR" $'没有需要发布的提交\n'
  change 'feat(core): stays' packages/core/stays.js
  run_cmt '' -bump -package core
  expect_status 0
  expect_bytes packages/core/CHANGELOG.md "# 更新日志

## @org/core@1.1.0 ($(date +%Y-%m-%d))

### 新的功能

- **core:** stays ($(short HEAD~1))

## @org/core@1.0.0 (2005-04-07)

first
"
}
