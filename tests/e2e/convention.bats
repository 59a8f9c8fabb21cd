#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of the team's convention: histories written in the
# general convention (scope-less headers, types outside the eight, "Feat:",
# "feat!:", "revert:") read by the release modes with and without a
# .git-cmt.toml, the check under a team's file, a broken file, and the
# dialogue under a team's types and scopes through a pipe.

load release_helpers

# stage_change: stages one more change, for the dialogue to commit.
stage_change() {
  echo "change $RANDOM" >> a.txt
  git add a.txt
}

# A team file: two types of the eight, two of the team's own, one with a
# changelog section and a release of its own; listed scopes only.
team_file() {
  cat > .git-cmt.toml <<'TOML'
[[types]]
name = "feat"
description = "新的功能"
changelog = "新的功能"
bump = "minor"

[[types]]
name = "fix"
description = "修补错误"
changelog = "修补错误"
bump = "patch"

[[types]]
name = "ci"
description = "持续集成"

[[types]]
name = "build"
description = "构建系统"
changelog = "构建"
bump = "patch"

[scope]
required = false
values = ["界面", "cli", "deps"]
others = false

[header]
max-length = 40
TOML
}

# A history as real projects write it: scope-less headers, "Feat:", a
# breaking change written "feat!:" as the release's only one, types beyond
# the eight, a revert written as a type, and "(#12)" from a squash merge.
general_history() {
  c 'feat: first view'
  c 'fix: crash on empty input (#12)'
  git tag v1.0.0
  c 'feat!: drop the old flag'
  c 'ci: cache the build'
  c 'build(deps): bump zlib'
  c 'Feat: uppercase type'
  c 'not conventional'
  c "revert: fix: crash on empty input (#12)

This reverts commit $(git rev-parse v1.0.0)."
}

# bats test_tags=ordinary
@test "-changelog - and -next-version read the general convention: scope-less, Feat:, feat!:, revert:, and #N linked" {
  general_history
  git remote add origin https://example.com/o/r.git
  run_cmt '' -changelog -
  expect_status 0
  local u=https://example.com/o/r
  expect_bytes "$OUT" "## 未发布

### 不兼容的变动

- drop the old flag ([$(short HEAD~5)]($u/commit/$(git rev-parse HEAD~5)))

### 新的功能

- uppercase type ([$(short HEAD~2)]($u/commit/$(git rev-parse HEAD~2)))
- drop the old flag ([$(short HEAD~5)]($u/commit/$(git rev-parse HEAD~5)))

### 撤销

- revert: fix: crash on empty input ([#12]($u/issues/12)) ([$(short HEAD)]($u/commit/$(git rev-parse HEAD)))

## [v1.0.0]($u/tree/v1.0.0) (2005-04-07)

### 新的功能

- first view ([$(short v1.0.0~1)]($u/commit/$(git rev-parse v1.0.0~1)))

### 修补错误

- crash on empty input ([#12]($u/issues/12)) ([$(short v1.0.0)]($u/commit/$(git rev-parse v1.0.0)))
"
  expect_bytes "$ERR" "略过 1 个不符合约定的提交
"
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" "v2.0.0
"
}

@test "a team's file gives its types sections and releases: build(deps) is a patch under 构建" {
  c 'feat: first view'
  git tag v1.0.0
  c 'build(deps): bump zlib'
  c 'ci: cache the build'
  run_cmt '' -next-version
  expect_status 1
  expect_bytes "$ERR" "没有需要发布的提交
"
  team_file
  run_cmt '' -next-version
  expect_status 0
  expect_bytes "$OUT" "v1.0.1
"
  run_cmt '' -changelog -
  expect_status 0
  expect_bytes "$OUT" "## 未发布

### 构建

- **deps:** bump zlib ($(short HEAD~1))

## v1.0.0 (2005-04-07)

### 新的功能

- first view ($(short v1.0.0))
"
}

@test "-check under a team's file: types, the optional scope, listed scopes and the header's length" {
  team_file
  local rows=(
    '0|build: bump|'
    '0|feat(cli): add a flag|'
    "1|docs(cli): explain|msg:1:1: 错误: 未知的提交类型 'docs'，允许的类型为 feat、fix、ci、build"
    "1|feat(clj): add|msg:1:6: 错误: 范围 'clj' 不在 .git-cmt.toml 列出的范围中：界面、cli、deps；是否想写 'feat(cli): add'?"
    "1|feat(core): add|msg:1:6: 错误: 范围 'core' 不在 .git-cmt.toml 列出的范围中：界面、cli、deps"
    "1|feat: a subject that runs on far too long|msg:1:41: 错误: 头部超过 40 个字符（现为 41 个）"
    '0|chore(release): v1.4.0|'
  )
  local row want_status header want
  for row in "${rows[@]}"; do
    IFS='|' read -r want_status header want <<< "$row"
    printf '%s\n' "$header" > msg
    run_cmt '' -check msg
    echo "row: $header"
    expect_status "$want_status"
    [[ -z "$want" ]] || [[ "$(head -n 1 "$ERR")" == "$want" ]] || {
      echo "stderr: $(cat "$ERR")"
      return 1
    }
  done
}

@test "a broken .git-cmt.toml stops a commit-msg hook with its diagnostic, and the message stays" {
  printf '[scope]\nrequired = "yes"\n' > .git-cmt.toml
  mkdir -p .git/hooks
  printf '#!/bin/sh\nexec "%s" -check "$1"\n' "$GIT_CMT" > .git/hooks/commit-msg
  chmod +x .git/hooks/commit-msg
  status=0
  git commit -q --allow-empty -m 'feat(ui): add' 2> "$ERR" || status=$?
  expect_status 1
  expect_bytes "$ERR" ".git-cmt.toml:2:12: 错误: scope.required 应为布尔值，而不是字符串
"
  [[ "$(git log -1 --format=%s)" == 'chore(repo): start' ]]
  [[ "$(cat .git/COMMIT_EDITMSG)" == 'feat(ui): add' ]]
}

@test "the dialogue under a team's file: type 11, a listed scope by number, an unlisted one asked again, the header's limit" {
  {
    for t in feat fix docs style refactor perf test chore ci build; do
      printf '[[types]]\nname = "%s"\ndescription = "类型 %s"\n' "$t" "$t"
    done
    printf '[[types]]\nname = "deps"\ndescription = "依赖更新"\n'
    printf '[scope]\nvalues = ["界面", "cli"]\nothers = false\n'
    printf '[header]\nmax-length = 20\n'
  } > .git-cmt.toml
  stage_change
  run_cmt $'11\ncore\n2\na subject far too long\nbump\n\n\n\n'
  expect_status 0
  [[ "$(git log -1 --format=%B)" == 'deps(cli): bump' ]]
  grep -qF "[11] deps:	依赖更新" "$OUT"
  grep -qF "[2] cli" "$OUT"
  grep -qF "范围 'core' 不在 .git-cmt.toml 列出的范围中：界面、cli" "$OUT"
  grep -qF "头部超过 20 个字符（现为 33 个）" "$OUT"
  run_cmt '' -check .git/COMMIT_EDITMSG
  expect_status 0
}

@test "the dialogue with an optional scope: an empty answer makes 'type: subject', and it passes -check" {
  printf '[scope]\nrequired = false\n' > .git-cmt.toml
  stage_change
  run_cmt $'1\n\nadd a view\n\n\n\n'
  expect_status 0
  grep -qF '说明本次提交的影响范围(选填): ' "$OUT"
  [[ "$(git log -1 --format=%B)" == 'feat: add a view' ]]
  git log -1 --format=%B > msg
  run_cmt '' -check msg
  expect_status 0
}

@test "-init writes the default convention, and with that file every mode behaves as without it" {
  general_history
  run_cmt '' -changelog -
  cp "$OUT" changelog-before
  run_cmt '' -next-version
  cp "$OUT" next-before
  stage_change
  run_cmt $'1\nui\nadd\n\n\n\n'
  cp "$OUT" dialogue-before
  printf 'feat: no scope\n' > msg
  run_cmt '' -check msg
  cp "$ERR" check-before
  git reset -q --hard HEAD~1

  run_cmt '' -init
  expect_status 0
  [[ -f .git-cmt.toml ]]
  run_cmt '' -changelog -
  cmp "$OUT" changelog-before
  run_cmt '' -next-version
  cmp "$OUT" next-before
  stage_change
  run_cmt $'1\nui\nadd\n\n\n\n'
  # The commit's id differs: compare all but git's line about it.
  cmp <(grep -v '^\[master ' "$OUT") <(grep -v '^\[master ' dialogue-before)
  run_cmt '' -check msg
  expect_status 1
  cmp "$ERR" check-before
}

# ci_file: a team file whose one type, ci, the default convention lacks, so
# that "ci: x" passes -check only where the file was read.
ci_file() {
  printf '[[types]]\nname = "ci"\ndescription = "持续集成"\n[scope]\nrequired = false\n' > "$1"
}

@test "the team's file is found where git finds the work tree: GIT_WORK_TREE, GIT_DIR alone, core.worktree, and -init from elsewhere" {
  ci_file .git-cmt.toml
  printf 'ci: x\n' > "$BATS_TEST_TMPDIR/msg"
  mkdir "$BATS_TEST_TMPDIR/elsewhere" sub
  # The file of the work tree git is given, not of the directory the tool
  # runs in (another repository's, or none).
  cd "$BATS_TEST_TMPDIR/elsewhere"
  CMT_ENV=("GIT_DIR=$REPO/.git" "GIT_WORK_TREE=$REPO")
  run_cmt '' -check "$BATS_TEST_TMPDIR/msg"
  expect_status 0
  # GIT_DIR alone: the work tree is the current directory, as git has it.
  cd "$REPO"
  CMT_ENV=("GIT_DIR=$REPO/.git")
  run_cmt '' -check "$BATS_TEST_TMPDIR/msg"
  expect_status 0
  cd "$REPO/sub"
  run_cmt '' -check "$BATS_TEST_TMPDIR/msg"
  expect_status 1
  # ... unless core.worktree says where it is.
  git config core.worktree "$REPO"
  cd "$BATS_TEST_TMPDIR/elsewhere"
  run_cmt '' -check "$BATS_TEST_TMPDIR/msg"
  expect_status 0
  git -C "$REPO" config --unset core.worktree
  # -init writes where the others read, and names it by its whole path
  # when the current directory is outside the work tree.
  rm "$REPO/.git-cmt.toml"
  CMT_ENV=("GIT_DIR=$REPO/.git" "GIT_WORK_TREE=$REPO")
  run_cmt '' -init
  expect_status 0
  expect_bytes "$OUT" "$REPO/.git-cmt.toml"$'\n'
  [[ -f "$REPO/.git-cmt.toml" && ! -e .git-cmt.toml ]]
}

@test "a bare repository checks with the file in HEAD's tree, as a pre-receive hook runs it, and has no work tree for -init" {
  ci_file .git-cmt.toml
  git add .git-cmt.toml
  git commit -q -m 'ci: the team file'
  git clone -q --bare "$REPO" "$BATS_TEST_TMPDIR/bare.git"
  cd "$BATS_TEST_TMPDIR/bare.git"
  run_cmt '' -check-range HEAD~1..HEAD
  expect_status 0
  # As git runs a hook in a bare repository: GIT_DIR=. in its directory.
  CMT_ENV=("GIT_DIR=.")
  run_cmt '' -check-range HEAD~1..HEAD
  expect_status 0
  run_cmt '' -init
  expect_status 2
  expect_bytes "$ERR" $'不在 git 仓库的工作区中\n'
  # A broken file in HEAD's tree is told by that name.
  cd "$REPO"
  printf '[scope]\nrequired = 1\n' > .git-cmt.toml
  git commit -q -am 'ci: break the team file'
  git push -q "$BATS_TEST_TMPDIR/bare.git" master
  cd "$BATS_TEST_TMPDIR/bare.git"
  CMT_ENV=()
  run_cmt '' -check-range HEAD~1..HEAD
  expect_status 2
  expect_bytes "$ERR" $'HEAD:.git-cmt.toml:2:12: 错误: scope.required 应为布尔值，而不是整数\n'
}

@test "a revert written Revert: or REVERT: drops out with the unreleased commit it reverts; C#2 and &#12; stay as typed, #5 is linked" {
  git remote add origin https://example.com/o/r.git
  c 'fix(a): crash on start'
  local first
  first=$(git rev-parse HEAD)
  c 'fix(b): crash on exit'
  c "Revert: fix(a): crash on start

This reverts commit $first."
  c "REVERT: fix(b): crash on exit

This reverts commit $(git rev-parse HEAD~1)."
  c 'feat: handle C#2 sources and &#12; in names (#5)'
  run_cmt '' -changelog -
  expect_status 0
  local u=https://example.com/o/r
  expect_bytes "$OUT" "## 未发布

### 新的功能

- handle C#2 sources and &#12; in names ([#5]($u/issues/5)) ([$(short HEAD)]($u/commit/$(git rev-parse HEAD)))
"
}

@test "the dialogue through a pipe: a scope past the list, one that would break the header, and one that leaves no room are asked again" {
  printf '[scope]\nvalues = ["cli", "frontend"]\n[header]\nmax-length = 18\n' > .git-cmt.toml
  stage_change
  run_cmt $'5\n2\n9\na): b\nui\nmv\n\n\n\n'
  expect_status 0
  [[ "$(git log -1 --format=%B)" == 'refactor(ui): mv' ]]
  grep -qxF "'refactor(frontend): ' 已占 20 个字符，头部最多 18 个，写不下描述；请换一个短些的范围" "$OUT"
  grep -qxF "范围 \"a): b\" 不能含有 ')'" "$OUT"
  [[ $(grep -c '^\[2\] frontend$' "$OUT") == 2 ]]
}
