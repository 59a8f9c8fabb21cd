#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of pre-releases (-next-version -pre, -bump -pre) and of
# one release's notes (-notes) over real histories: candidates numbered per
# version, their sections in a CHANGELOG.md updated in place until a stable
# release folds them, and the notes of a release as -changelog writes them.

load release_helpers

# file_is TEXT: CHANGELOG.md, as committed at HEAD, holds exactly TEXT.
file_is() {
  git show HEAD:CHANGELOG.md > "$BATS_TEST_TMPDIR/file"
  expect_bytes "$BATS_TEST_TMPDIR/file" "$1"
}

# link REV: an entry's link to REV's commit.
link() { echo "[$(short "$1")](https://github.com/o/r/commit/$(git rev-parse "$1"))"; }

# bats test_tags=ordinary
@test "-pre: rc.1, rc.2, a breaking change, the final release, with CHANGELOG.md at each step" {
  # The tags -bump makes carry today's date, as the headings it writes do.
  unset GIT_COMMITTER_DATE
  git remote add origin https://github.com/o/r
  c 'feat(a): one'
  git tag v1.3.0
  c 'feat(b): two'
  local today v130 rc1 rc2
  today=$(date +%Y-%m-%d)
  v130="## [v1.3.0](https://github.com/o/r/tree/v1.3.0) (2005-04-07)

### 新的功能

- **a:** one ($(link v1.3.0))
"
  run_cmt '' -next-version -pre rc
  expect_status 0
  expect_bytes "$OUT" $'v1.4.0-rc.1\n'
  run_cmt '' -bump -pre rc
  expect_status 0
  [[ $(git log -1 --format=%s) == 'chore(release): v1.4.0-rc.1' ]]
  [[ $(git describe --exact-match) == v1.4.0-rc.1 ]]
  rc1="## [v1.4.0-rc.1](https://github.com/o/r/compare/v1.3.0...v1.4.0-rc.1) ($today)

### 新的功能

- **b:** two ($(link HEAD~1))
"
  file_is "# 更新日志

$rc1
$v130"
  # Nothing new since rc.1.
  run_cmt '' -next-version -pre rc
  expect_status 1
  expect_bytes "$ERR" $'没有需要发布的提交\n'
  run_cmt '' -bump -pre rc
  expect_status 1

  c 'fix(c): three'
  run_cmt '' -next-version -pre rc
  expect_bytes "$OUT" $'v1.4.0-rc.2\n'
  run_cmt '' -bump -pre rc
  expect_status 0
  rc2="## [v1.4.0-rc.2](https://github.com/o/r/compare/v1.4.0-rc.1...v1.4.0-rc.2) ($today)

### 修补错误

- **c:** three ($(link HEAD~1))
"
  file_is "# 更新日志

$rc2
$rc1
$v130"
  git cat-file tag v1.4.0-rc.2 | sed '1,/^$/d' > "$BATS_TEST_TMPDIR/tag"
  expect_bytes "$BATS_TEST_TMPDIR/tag" "$rc2"

  # A breaking change after the candidates: the next is v2.0.0's first.
  c 'feat(d)!: four'
  run_cmt '' -next-version -pre rc
  expect_bytes "$OUT" $'v2.0.0-rc.1\n'
  run_cmt '' -next-version
  expect_bytes "$OUT" $'v2.0.0\n'
  run_cmt '' -bump -pre rc
  expect_status 0
  file_is "# 更新日志

## [v2.0.0-rc.1](https://github.com/o/r/compare/v1.4.0-rc.2...v2.0.0-rc.1) ($today)

### 不兼容的变动

- **d:** four ($(link HEAD~1))

### 新的功能

- **d:** four ($(link HEAD~1))

$rc2
$rc1
$v130"

  # The final release lists everything since v1.3.0; the candidates go.
  run_cmt '' -bump
  expect_status 0
  [[ $(git describe --exact-match) == v2.0.0 ]]
  file_is "# 更新日志

## [v2.0.0](https://github.com/o/r/compare/v1.3.0...v2.0.0) ($today)

### 不兼容的变动

- **d:** four ($(link v2.0.0-rc.1~1))

### 新的功能

- **d:** four ($(link v2.0.0-rc.1~1))
- **b:** two ($(link v1.4.0-rc.1~1))

### 修补错误

- **c:** three ($(link v1.4.0-rc.2~1))

$v130"
  # ... and -changelog writes the same.
  changelog
  expect_bytes "$OUT" "$(git show HEAD:CHANGELOG.md | sed '1,2d')
"
}

@test "-pre: numbers count every tag of the version, reachable or not; other identifiers count apart" {
  c 'feat(a): one'
  git tag 1.0.0
  c 'feat(b): two'
  git checkout -q -b elsewhere
  c 'fix(x): elsewhere'
  git tag 1.1.0-rc.4
  git checkout -q master
  run_cmt '' -next-version -pre rc
  expect_bytes "$OUT" $'1.1.0-rc.5\n'
  run_cmt '' -next-version -pre beta
  expect_bytes "$OUT" $'1.1.0-beta.1\n'
  run_cmt '' -changelog - -pre rc
  expect_status 2
  [[ $(head -n 1 "$ERR") == '-pre 只能与 -next-version 或 -bump 一起使用' ]]
}

# bats test_tags=ordinary
@test "-notes: a stable release, a pre-release, the first release, nothing to show, and names that are not such tags" {
  git remote add origin https://gitlab.com/o/r
  c $'feat(a): one\n\nCloses #4'
  git tag v1.0.0
  c 'fix(b): two (#9)'
  git tag -a v1.1.0-rc.1 -m rc
  c 'feat(c): three'
  git tag v1.1.0-rc.2
  c 'docs: only docs'
  git tag v1.1.0
  c 'docs: more docs'
  git tag v1.1.1
  git checkout -q -b side v1.0.0
  c 'fix(z): elsewhere'
  git tag v1.0.1
  git checkout -q master

  run_cmt '' -notes v1.1.0
  expect_status 0
  expect_bytes "$OUT" "### 新的功能

- **c:** three ([$(short v1.1.0-rc.2)](https://gitlab.com/o/r/-/commit/$(git rev-parse v1.1.0-rc.2)))

### 修补错误

- **b:** two ([#9](https://gitlab.com/o/r/-/issues/9)) ([$(short v1.1.0-rc.1^0)](https://gitlab.com/o/r/-/commit/$(git rev-parse v1.1.0-rc.1^0)))
"
  expect_bytes "$ERR" ''
  run_cmt '' -notes v1.1.0-rc.2
  expect_status 0
  expect_bytes "$OUT" "### 新的功能

- **c:** three ([$(short v1.1.0-rc.2)](https://gitlab.com/o/r/-/commit/$(git rev-parse v1.1.0-rc.2)))
"
  run_cmt '' -notes v1.0.0
  expect_bytes "$OUT" "### 新的功能

- **a:** one ([$(short v1.0.0)](https://gitlab.com/o/r/-/commit/$(git rev-parse v1.0.0)))，关闭 [#4](https://gitlab.com/o/r/-/issues/4)
"
  run_cmt '' -notes v1.1.1
  expect_status 0
  expect_bytes "$OUT" ''

  run_cmt '' -notes 1.1.0
  expect_status 1
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'\'1.1.0\' 不是 HEAD 可及的版本标签；是否想写 \'v1.1.0\'?\n'
  run_cmt '' -notes v1.0.1
  expect_status 1
  expect_bytes "$ERR" $'\'v1.0.1\' 不是 HEAD 可及的版本标签；是否想写 \'v1.0.0\'?\n'
  run_cmt '' -notes main
  expect_status 1
  expect_bytes "$ERR" $'\'main\' 不是 HEAD 可及的版本标签\n'
}
