#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of -changelog, -next-version and -bump over real
# histories: where a commit of a merged branch goes, tags HEAD cannot reach,
# versions ordered by precedence, reverts, links, a changelog file updated in
# place, and a release committed and tagged with real git. The tests tagged
# "ordinary" also run under valgrind: one of each kind of run is enough there.

load release_helpers

# bats test_tags=ordinary
@test "-changelog -: sections newest first, groups in order, breaking notes, closed issues, no links without a remote" {
  c 'feat(ui): first view'
  c $'fix(core): crash on empty input\n\nCloses fix #12, #13'
  git tag v0.1.0
  c $'feat(排版)!: 支持竖排'
  c 'docs(readme): explain'
  c 'not a conventional message'
  c 'fix(排版)：全角冒号'
  c $'perf(db): faster lookups\n\nBREAKING-CHANGE: the index format changed\nrebuild it with reindex\n\nFixes #7'
  c 'fixup! perf(db): faster lookups'
  git tag -a v0.2.0 -m 'release 0.2.0'
  c 'feat(api): new endpoint'
  changelog
  expect_bytes "$OUT" "## 未发布

### 新的功能

- **api:** new endpoint ($(short HEAD))

## v0.2.0 (2005-04-07)

### 不兼容的变动

- **db:** the index format changed ($(short v0.2.0~1))，关闭 #7
  rebuild it with reindex
- **排版:** 支持竖排 ($(short v0.2.0~5))

### 新的功能

- **排版:** 支持竖排 ($(short v0.2.0~5))

### 性能提高

- **db:** faster lookups ($(short v0.2.0~1))，关闭 #7

## v0.1.0 (2005-04-07)

### 新的功能

- **ui:** first view ($(short v0.1.0~1))

### 修补错误

- **core:** crash on empty input ($(short v0.1.0))，关闭 #12、#13
"
  expect_bytes "$ERR" $'略过 2 个不符合约定的提交，其中 1 个用了全角标点\n'
}

# bats test_tags=ordinary
@test "a branch made before a release and merged after it belongs to the next release" {
  git checkout -q -b side
  c 'feat(side): made before v1.0.0'
  git checkout -q master
  c 'feat(main): one'
  git tag v1.0.0
  TICK=$((TICK + 60))
  GIT_COMMITTER_DATE="$TICK +0000" git merge -q --no-ff -m "Merge branch 'side'" side
  changelog
  grep -q "^- \*\*side:\*\* made before v1.0.0" "$OUT"
  # Under 未发布, above the release heading.
  [[ $(grep -n 'made before' "$OUT" | cut -d: -f1) -lt $(grep -n '^## v1.0.0' "$OUT" | cut -d: -f1) ]]
  [[ $(sed -n 1p "$OUT") == '## 未发布' ]]
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'v1.1.0\n'

  git tag v1.1.0
  changelog
  [[ $(sed -n 1p "$OUT") == "## v1.1.0 (2005-04-07)" ]]
  [[ $(grep -c 'made before' "$OUT") == 1 ]]
  [[ $(grep -n 'made before' "$OUT" | cut -d: -f1) -lt $(grep -n '^## v1.0.0' "$OUT" | cut -d: -f1) ]]
}

@test "a version tag HEAD cannot reach is not part of the history, nor does it hide HEAD's commits" {
  c 'feat(a): one'
  git tag v1.0.0
  c 'feat(b): after the release'
  # A hot-fix line from an unreleased commit, tagged, never merged.
  git checkout -q -b hotfix
  c 'fix(hot): patch'
  git tag v1.0.1
  git checkout -q master
  c 'fix(c): on the main line'
  changelog
  ! grep -q 'v1.0.1' "$OUT"
  ! grep -q 'patch' "$OUT"
  grep -q 'after the release' "$OUT"
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'v1.1.0\n'
}

@test "releases are ordered by version precedence, with compare links to the release below" {
  git remote add origin 'git@github.com:owner/repo.git'
  c 'feat(a): one'
  git tag v0.1.0
  c 'feat(b): two'
  git tag v0.9.0
  c 'feat(c): three'
  git tag v0.10.0
  c 'fix(d): four'
  git tag v0.10.1-rc.1  # a section of its own, above the releases
  c 'feat(e): five'
  git tag not-a-version
  changelog
  local base=https://github.com/owner/repo
  [[ $(grep '^## ' "$OUT") == "## 未发布
## [v0.10.1-rc.1]($base/compare/v0.10.0...v0.10.1-rc.1) (2005-04-07)
## [v0.10.0]($base/compare/v0.9.0...v0.10.0) (2005-04-07)
## [v0.9.0]($base/compare/v0.1.0...v0.9.0) (2005-04-07)
## [v0.1.0]($base/tree/v0.1.0) (2005-04-07)" ]]
  grep -qF -- "- **d:** four ([$(short v0.10.1-rc.1)]($base/commit/$(git rev-parse v0.10.1-rc.1)))" "$OUT"
}

@test "a commit two release tags reach is listed once, in the lower release" {
  c 'feat(a): in both'
  git tag v1.0.0
  git tag v2.0.0
  c 'feat(b): later'
  git tag v1.5.0   # lower than v2.0.0 by version, though newer
  changelog
  [[ $(grep -c 'in both' "$OUT") == 1 ]]
  # v2.0.0 reaches only what v1.0.0 and v1.5.0 hold already: it is empty.
  [[ $(grep -A3 '^## v2.0.0' "$OUT" | grep -c '^- ') == 0 ]]
  [[ $(grep -A4 '^## v1.0.0' "$OUT" | grep -c 'in both') == 1 ]]
}

@test "a revert of a commit of the same release drops out with it; one of an earlier release is listed" {
  echo old > old.txt && git add old.txt
  c 'feat(old): shipped'
  git tag v1.0.0
  echo new > new.txt && git add new.txt
  c 'feat(new): tried'
  git revert --no-edit HEAD >/dev/null
  git revert --no-edit v1.0.0 >/dev/null
  changelog
  ! grep -q 'tried' "$OUT"
  expect_bytes "$OUT" "## 未发布

### 撤销

- Revert \"feat(old): shipped\" ($(short HEAD))

## v1.0.0 (2005-04-07)

### 新的功能

- **old:** shipped ($(short v1.0.0))
"
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'v1.0.1\n'
}

@test "links from each form of a remote's address; none from a local one" {
  c $'fix(x): y\n\nCloses fix #4'
  git tag v1.0.0
  local id url expected
  id=$(git rev-parse HEAD)
  for url in https://gitee.com/o/r.git git@gitee.com:o/r.git \
      ssh://git@gitee.com:2222/o/r.git https://user:secret@gitee.com/o/r; do
    git remote remove origin 2>/dev/null || true
    git remote add origin "$url"
    changelog
    expected="## [v1.0.0](https://gitee.com/o/r/tree/v1.0.0) (2005-04-07)

### 修补错误

- **x:** y ([${id:0:7}](https://gitee.com/o/r/commit/$id))，关闭 [#4](https://gitee.com/o/r/issues/4)
"
    expect_bytes "$OUT" "$expected"
  done
  git remote remove origin
  git remote add upstream 'ssh://gitlab.example.com/group/sub/r.git'
  changelog
  grep -qF "(https://gitlab.example.com/group/sub/r/-/tree/v1.0.0)" "$OUT"
  grep -qF "(https://gitlab.example.com/group/sub/r/-/commit/$id)" "$OUT"
  git remote add other /srv/r.git
  changelog
  grep -q '^## v1.0.0 (2005-04-07)$' "$OUT"
}

# bats test_tags=ordinary
@test "-changelog FILE: a new file, then updated in place; a second run leaves it untouched" {
  c 'feat(a): one'
  git tag v1.0.0
  c 'fix(b): two'
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  expect_bytes CHANGELOG.md "# 更新日志

## 未发布

### 修补错误

- **b:** two ($(short HEAD))

## v1.0.0 (2005-04-07)

### 新的功能

- **a:** one ($(short v1.0.0))
"
  chmod 640 CHANGELOG.md
  local before
  before=$(stat -c '%i %Y %a' CHANGELOG.md)
  sleep 1
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  [[ $(stat -c '%i %Y %a' CHANGELOG.md) == "$before" ]]

  # A hand edit in a released section stays; the old 未发布 goes.
  sed -i 's/^- \*\*a:\*\* one .*/& — edited by hand/' CHANGELOG.md
  git tag v1.0.1
  c 'feat(c): three'
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  [[ $(stat -c '%a' CHANGELOG.md) == 640 ]]
  expect_bytes CHANGELOG.md "# 更新日志

## 未发布

### 新的功能

- **c:** three ($(short HEAD))

## v1.0.1 (2005-04-07)

### 修补错误

- **b:** two ($(short v1.0.1))

## v1.0.0 (2005-04-07)

### 新的功能

- **a:** one ($(short v1.0.0)) — edited by hand
"
}

@test "-changelog FILE: a hand-written changelog keeps its title and text, the sections going in above its first section" {
  c 'feat(a): one'
  git tag v1.0.0
  printf '# Changelog\n\nOlder notes, written by hand.\n\n## [0.9] - 2020-01-01\n- something\n' > CHANGELOG.md
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  expect_bytes CHANGELOG.md "# Changelog

Older notes, written by hand.

## v1.0.0 (2005-04-07)

### 新的功能

- **a:** one ($(short HEAD))

## [0.9] - 2020-01-01
- something
"
  cp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  cmp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
}

@test "-changelog FILE before the first release: the unreleased section is replaced, never repeated" {
  c 'feat(a): one'
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  cp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
  run_cmt '' -changelog CHANGELOG.md
  cmp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
  c 'fix(b): two'
  run_cmt '' -changelog CHANGELOG.md
  expect_bytes CHANGELOG.md "# 更新日志

## 未发布

### 新的功能

- **a:** one ($(short HEAD~1))

### 修补错误

- **b:** two ($(short HEAD))
"
}

@test "-next-version: from 0.0.0, while the major version is 0, at 1.x, and with nothing to release" {
  c 'docs(a): only docs'
  run_cmt '' -next-version
  expect_status 1
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'没有需要发布的提交\n'
  c 'fix(a): b'
  run_cmt '' -next-version
  expect_bytes "$OUT" $'v0.0.1\n'
  c 'feat(a)!: c'
  run_cmt '' -next-version
  expect_bytes "$OUT" $'v0.1.0\n'
  git tag 1.4.2
  c 'feat(a): d'
  run_cmt '' -next-version
  expect_bytes "$OUT" $'1.5.0\n'
  c $'fix(a): e\n\nBREAKING CHANGE: gone'
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'2.0.0\n'
}

@test "release options: modes exclude each other and take no arguments" {
  run_cmt '' -changelog - -next-version
  expect_status 2
  [[ $(head -n 1 "$ERR") == '不能同时使用 -changelog 和 -next-version' ]]
  run_cmt '' -bump extra
  expect_status 2
  [[ $(head -n 1 "$ERR") == '-bump 不接受其他参数: "extra"' ]]
}

# bats test_tags=ordinary
@test "-bump -S: CHANGELOG.md committed alone and signed, an annotated signed tag holding the section" {
  setup_signing
  git remote add origin https://github.com/o/r
  c 'feat(a): one'
  git tag v1.0.0
  c $'feat(b): two\n\nCloses fix #3'
  echo 'staged, not released' >> a.txt
  git add a.txt
  run_cmt '' -bump -S
  expect_status 0
  [[ $(git log -1 --format=%s) == 'chore(release): v1.1.0' ]]
  [[ $(git log -1 --format=%G?) == G ]]
  [[ $(git show --name-only --format= HEAD) == CHANGELOG.md ]]
  [[ $(git diff --cached --name-only) == a.txt ]]
  [[ $(git cat-file -t v1.1.0) == tag ]]
  git verify-tag v1.1.0
  local today section
  today=$(date +%Y-%m-%d)
  section="## [v1.1.0](https://github.com/o/r/compare/v1.0.0...v1.1.0) ($today)

### 新的功能

- **b:** two ([$(short HEAD~1)](https://github.com/o/r/commit/$(git rev-parse HEAD~1)))，关闭 [#3](https://github.com/o/r/issues/3)
"
  git cat-file tag v1.1.0 | sed '1,/^$/d' | sed '/^-----BEGIN SSH SIGNATURE/,$d' > "$BATS_TEST_TMPDIR/tag"
  expect_bytes "$BATS_TEST_TMPDIR/tag" "$section"
  git show HEAD:CHANGELOG.md > "$BATS_TEST_TMPDIR/file"
  expect_bytes "$BATS_TEST_TMPDIR/file" "# 更新日志

$section
## [v1.0.0](https://github.com/o/r/tree/v1.0.0) (2005-04-07)

### 新的功能

- **a:** one ([$(short v1.0.0)](https://github.com/o/r/commit/$(git rev-parse v1.0.0)))
"
  # The release commit follows the convention.
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/msg"
  run_cmt '' -check "$BATS_TEST_TMPDIR/msg"
  expect_status 0
  # HEAD carries the version tag now.
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'HEAD 已有版本标签 v1.1.0，未发布新版本\n'
}

# state: what -bump must leave as it was.
state() {
  { git rev-parse HEAD; git tag; git status --porcelain; cat CHANGELOG.md 2>/dev/null || echo none; } > "$BATS_TEST_TMPDIR/state.$1"
}

@test "-bump refuses and changes nothing: nothing to release, CHANGELOG.md changed, tag taken, commit refused" {
  c 'feat(a): one'
  git tag v1.0.0
  c 'docs(a): only docs'
  state before
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'没有需要发布的提交\n'
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"

  c 'fix(a): b'
  run_cmt '' -changelog CHANGELOG.md
  git add CHANGELOG.md && git commit -q -m 'docs(changelog): add'
  echo 'by hand' >> CHANGELOG.md
  state before
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'CHANGELOG.md 有未提交的修改，未发布新版本\n'
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"
  git checkout -q CHANGELOG.md

  # v1.0.1 is taken on a line HEAD cannot reach.
  git checkout -q -b other v1.0.0
  c 'fix(other): elsewhere'
  git tag v1.0.1
  git checkout -q master
  state before
  run_cmt '' -bump
  expect_status 1
  expect_bytes "$ERR" $'标签 v1.0.1 已存在，未发布新版本\n'
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"
  git tag -d v1.0.1 >/dev/null

  printf '#!/bin/sh\necho refused by the hook\nexit 1\n' > .git/hooks/commit-msg
  chmod 755 .git/hooks/commit-msg
  state before
  run_cmt '' -bump
  expect_status 1
  grep -q 'refused by the hook' "$OUT"
  state after; cmp "$BATS_TEST_TMPDIR/state.before" "$BATS_TEST_TMPDIR/state.after"
  [[ ! -e .git/CMT_EDITMSG ]]
  expect_no_message_file
}
