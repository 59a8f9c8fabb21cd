#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of the release modes at their edges: which remote and
# which heading a link is made from, notes and issues read from odd bodies,
# releases with nothing to show, a changelog past the size at which it is
# written out in pieces, a CRLF file, a file written on a hot-fix line,
# -bump with a refused commit and with other tags on HEAD, the date of a
# release, the mode of a new file, and a shallow clone, whose history is cut
# short.

load release_helpers

BASE=https://github.com/o/r

# link REV: the entry's link to REV's commit.
link() { echo "[$(short "$1")]($BASE/commit/$(git rev-parse "$1"))"; }

@test "-changelog FILE after a new tag: the new release's heading compares with the release below it" {
  git remote add origin "$BASE.git"
  c 'feat(a): one'
  git tag v1.0.0
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  c 'fix(b): two'
  git tag v1.1.0
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  expect_bytes CHANGELOG.md "# 更新日志

## [v1.1.0]($BASE/compare/v1.0.0...v1.1.0) (2005-04-07)

### 修补错误

- **b:** two ($(link v1.1.0))

## [v1.0.0]($BASE/tree/v1.0.0) (2005-04-07)

### 新的功能

- **a:** one ($(link v1.0.0))
"
}

@test "a '!' with a BREAKING CHANGE paragraph: the breaking entry is the paragraph's note" {
  c $'feat(a)!: s\n\nBREAKING CHANGE: note'
  changelog
  expect_bytes "$OUT" "## 未发布

### 不兼容的变动

- **a:** note ($(short HEAD))

### 新的功能

- **a:** s ($(short HEAD))
"
}

@test "Fixes #abc, #12: only the numbered issue is closed" {
  git remote add origin "$BASE"
  c $'fix(a): s\n\nFixes #abc, #12'
  changelog
  expect_bytes "$OUT" "## 未发布

### 修补错误

- **a:** s ($(link HEAD))，关闭 [#12]($BASE/issues/12)
"
}

@test "a release with nothing to show keeps its heading: a second tag on a release's commit, a release of docs only" {
  c 'feat(a): one'
  git tag v1.0.0
  git tag v2.0.0
  c 'docs(a): only docs'
  git tag v2.1.0
  changelog
  expect_bytes "$OUT" "## v2.1.0 (2005-04-07)

## v2.0.0 (2005-04-07)

## v1.0.0 (2005-04-07)

### 新的功能

- **a:** one ($(short v1.0.0))
"
}

@test "a changelog past 64 KiB is whole: every entry once, as the listing gives the commits" {
  local n=2500 i words='in a long changelog with words enough to take some room'
  {
    echo 'reset refs/heads/master'
    echo "from $(git rev-parse HEAD)"
    for ((i = 1; i <= n; i++)); do
      local message="feat(s): entry $i $words"
      echo 'commit refs/heads/master'
      echo "committer C O Mitter <committer@example.com> $((TICK + i)) +0000"
      echo "data ${#message}"
      echo "$message"
    done
  } | git fast-import --quiet
  git reset -q --hard master
  changelog
  {
    printf '## 未发布\n\n### 新的功能\n\n'
    git log --format='%H %s' -n "$n" | sed -E 's/^(.{7})[^ ]* feat\(s\): (.*)/- **s:** \2 (\1)/'
  } > "$BATS_TEST_TMPDIR/expected.md"
  [[ $(stat -c %s "$OUT") -gt $((128 << 10)) ]]
  cmp "$BATS_TEST_TMPDIR/expected.md" "$OUT"
  # And so is a new file.
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  { printf '# 更新日志\n\n'; cat "$BATS_TEST_TMPDIR/expected.md"; } > "$BATS_TEST_TMPDIR/file.md"
  cmp "$BATS_TEST_TMPDIR/file.md" CHANGELOG.md
}

@test "a CRLF CHANGELOG.md updated in place: its lines keep their CRLF, the new section goes in with one blank line around it" {
  c 'feat(a): one'
  git tag v1.0.0
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  sed -i 's/$/\r/' CHANGELOG.md
  c 'fix(b): two'
  git tag v1.0.1
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  expect_bytes CHANGELOG.md "# 更新日志"$'\r\n\r\n'"## v1.0.1 (2005-04-07)

### 修补错误

- **b:** two ($(short v1.0.1))

## v1.0.0 (2005-04-07)"$'\r\n\r\n'"### 新的功能"$'\r\n\r\n'"- **a:** one ($(short v1.0.0))"$'\r\n'
  cp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  cmp CHANGELOG.md "$BATS_TEST_TMPDIR/first"
}

@test "origin and upstream both there: the links are origin's" {
  git remote add upstream https://gitee.com/u/r
  git remote add origin "$BASE"
  git remote add zz https://gitlab.com/z/r
  c 'fix(a): s'
  changelog
  expect_bytes "$OUT" "## 未发布

### 修补错误

- **a:** s ($(link HEAD))
"
}

@test "a CHANGELOG.md written on a hot-fix line: its release HEAD cannot reach is replaced, the first reachable one bounds the update" {
  c 'feat(a): one'
  git tag v1.0.0
  git checkout -q -b hotfix
  c 'fix(hot): patch'
  git tag v1.0.1
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  grep -q '^## v1.0.1 ' CHANGELOG.md
  # Kept by hand in the release HEAD reaches: it must stay as it is.
  sed -i 's/^- \*\*a:\*\* one .*/& (edited)/' CHANGELOG.md
  git checkout -q master
  c 'feat(b): two'
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  expect_bytes CHANGELOG.md "# 更新日志

## 未发布

### 新的功能

- **b:** two ($(short HEAD))

## v1.0.0 (2005-04-07)

### 新的功能

- **a:** one ($(short v1.0.0)) (edited)
"
}

@test "-bump refused by a hook with no CHANGELOG.md: no file is left behind" {
  c 'feat(a): one'
  printf '#!/bin/sh\nexit 1\n' > .git/hooks/commit-msg
  chmod 755 .git/hooks/commit-msg
  local head
  head=$(git rev-parse HEAD)
  [[ -z $(git status --porcelain --untracked-files=all) ]]
  run_cmt '' -bump
  expect_status 1
  [[ ! -e CHANGELOG.md ]]
  [[ -z $(git status --porcelain --untracked-files=all) ]]
  [[ $(git rev-parse HEAD) == "$head" && -z $(git tag) ]]
}

@test "-bump goes ahead when HEAD carries a tag that is no release: a name, a pre-release" {
  c 'feat(a): one'
  git tag v1.0.0
  local tag version=v1.0.0
  for tag in deployed v1.0.2-rc.1; do
    c "fix(a): before $tag"
    git tag "$tag"
    run_cmt '' -bump
    expect_status 0
    version=v1.0.$((${version##*.} + 1))
    [[ $(git log -1 --format=%s) == "chore(release): $version" ]]
    [[ $(git describe --exact-match HEAD) == "$version" ]]
  done
}

@test "a release's date: its annotated tag's, else its commit's committer date, never the author's" {
  GIT_AUTHOR_DATE='978307200 +0000' GIT_COMMITTER_DATE="$TICK +0000" \
    git commit -q --allow-empty -m 'feat(a): written in 2001, committed in 2005'
  git tag v1.0.0
  c 'fix(b): two'
  GIT_COMMITTER_DATE='1262304000 +0000' git tag -a v1.0.1 -m 'tagged in 2010'
  changelog
  [[ $(grep '^## ' "$OUT") == "## v1.0.1 (2010-01-01)
## v1.0.0 (2005-04-07)" ]]
}

@test "a new changelog file gets the mode the umask leaves, as any new file" {
  c 'feat(a): one'
  (umask 027 && run_cmt '' -changelog CHANGELOG.md && [[ $status == 0 ]])
  [[ $(stat -c %a CHANGELOG.md) == 640 ]]
  rm CHANGELOG.md
  (umask 002 && run_cmt '' -changelog CHANGELOG.md && [[ $status == 0 ]])
  [[ $(stat -c %a CHANGELOG.md) == 664 ]]
}

@test "a changelog that is a symbolic link is written through it: -bump and -changelog keep the link and update its target" {
  mkdir docs
  printf '# 更新日志\n' > docs/CHANGELOG.md
  ln -s docs/CHANGELOG.md CHANGELOG.md
  git add docs/CHANGELOG.md CHANGELOG.md
  git commit -q -m 'docs: the changelog lives in docs/'
  c 'feat(a): one'
  run_cmt '' -bump
  expect_status 0
  [[ -L CHANGELOG.md && $(readlink CHANGELOG.md) == docs/CHANGELOG.md ]]
  grep -qF -- '- **a:** one' docs/CHANGELOG.md
  # The release commit changes the target, not the link's mode.
  [[ $(git show --format= --name-status HEAD) == $'M\tdocs/CHANGELOG.md' ]]
  [[ -z $(git status --porcelain) ]]
  c 'fix(b): two'
  ln -s docs/CHANGELOG.md CL.md
  run_cmt '' -changelog CL.md
  expect_status 0
  [[ -L CL.md ]]
  grep -qF -- '- **b:** two' docs/CHANGELOG.md
}

@test "-changelog FILE that is no regular file, or in a missing directory: status 2, one line naming FILE" {
  c 'feat(a): one'
  mkfifo fifo
  mkdir dir
  local file want wrapper=("${CMT_WRAPPER[@]}")
  # A FIFO must not hold the tool up: a timeout ends a hang.
  CMT_WRAPPER=("$(command -v timeout)" 10 "${wrapper[@]}")
  for file in fifo dir; do
    want="\"$file\": 不是普通文件，而是命名管道"
    [[ $file == dir ]] && want="\"$file\": 不是普通文件，而是目录"
    run_cmt '' -changelog "$file"
    expect_status 2
    expect_bytes "$ERR" "$want"$'\n'
  done
  run_cmt '' -changelog missing/CHANGELOG.md
  expect_status 2
  expect_bytes "$ERR" $'open: "missing/CHANGELOG.md": No such file or directory\n'
  [[ -z $(ls "$TMPDIR") ]]
}

# clone DEPTH DIR [GIT CLONE ARGUMENTS]: a shallow clone of the test's
# repository in DIR, DEPTH commits deep.
clone() {
  git clone -q --depth "$1" "${@:3}" "file://$REPO" "$BATS_TEST_TMPDIR/$2"
}

# fingerprint: what the release modes must leave as it was.
fingerprint() {
  { git rev-parse HEAD; git tag; git status --porcelain --untracked-files=all; } > "$1"
}

# bats test_tags=ordinary
@test "a shallow clone: the modes whose commits reach past its boundary say so and change nothing; those that need less work" {
  c 'chore(z): zero'
  c 'feat(a): one'
  git tag v1.0.0
  c 'fix(b): two'
  c 'fix(c): three'
  c 'fix(d): four'
  clone 1 one
  cd "$BATS_TEST_TMPDIR/one"
  fingerprint "$BATS_TEST_TMPDIR/before"
  local mode
  for mode in -next-version '-changelog -' '-changelog CHANGELOG.md' -bump; do
    # shellcheck disable=SC2086
    run_cmt '' $mode
    expect_status 2
    expect_bytes "$ERR" $'仓库是浅克隆，历史不完整：请先运行 git fetch --unshallow --tags\n'
    expect_bytes "$OUT" ''
    fingerprint "$BATS_TEST_TMPDIR/after"
    cmp "$BATS_TEST_TMPDIR/before" "$BATS_TEST_TMPDIR/after"
  done

  # Deep enough, with the tags: what no release reaches is all there.
  clone 4 deep
  cd "$BATS_TEST_TMPDIR/deep"
  git fetch -q --tags
  [[ $(cat .git/shallow) == $(git rev-parse v1.0.0) ]]
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" $'v1.0.1\n'
  printf '# 更新日志\n\n## v1.0.0 (2005-04-07)\n\n- by hand\n' > CHANGELOG.md
  run_cmt '' -changelog CHANGELOG.md
  expect_status 0
  grep -q '^- \*\*d:\*\* four' CHANGELOG.md
  # The whole changelog needs the whole history.
  run_cmt '' -changelog -
  expect_status 2
  git fetch -q --unshallow --tags
  changelog
  grep -q '^- \*\*a:\*\* one' "$OUT"
}
