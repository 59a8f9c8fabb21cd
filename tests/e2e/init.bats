#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of -init: the team's .git-cmt.toml written at the top of
# a real work tree, never over one that is there, and nowhere outside one.

load helpers

: "${BATS_TEST_TIMEOUT:=60}"

setup() {
  setup_isolation
}

# bats test_tags=ordinary
@test "-init writes the file at the top of the work tree and prints its name" {
  run_cmt '' -init
  [[ $status -eq 0 ]]
  expect_bytes "$OUT" .git-cmt.toml$'\n'
  expect_bytes "$ERR" ''
  [[ $(stat -c %a .git-cmt.toml) == 644 ]]
  grep -qx 'name = "feat"' .git-cmt.toml
  grep -qx '\[scope\]' .git-cmt.toml
  grep -qx '# max-length = 100' .git-cmt.toml
  [[ $(git status --porcelain --ignored) == $'A  a.txt\n?? .git-cmt.toml' ]]

  # Once more, from a directory below: refused, the file left as it is.
  echo '# ours' >> .git-cmt.toml
  cp .git-cmt.toml "$BATS_TEST_TMPDIR/kept"
  mkdir -p sub/dir
  cd sub/dir
  run_cmt '' -init
  [[ $status -eq 1 ]]
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'../../.git-cmt.toml 已经存在，没有改动它\n'
  cmp "$REPO/.git-cmt.toml" "$BATS_TEST_TMPDIR/kept"
  [[ ! -e .git-cmt.toml && ! -e ../.git-cmt.toml ]]
}

@test "-init from a directory below the top, and in a linked work tree" {
  git commit -q -m 'chore(repo): start'
  mkdir -p sub
  cd sub
  run_cmt '' -init
  [[ $status -eq 0 && $(cat "$OUT") == ../.git-cmt.toml && -f ../.git-cmt.toml ]]

  git worktree add -q "$BATS_TEST_TMPDIR/linked"
  cd "$BATS_TEST_TMPDIR/linked"
  run_cmt '' -init
  [[ $status -eq 0 && $(cat "$OUT") == .git-cmt.toml && -f .git-cmt.toml ]]
}

@test "-init outside a work tree: status 2 and no file" {
  mkdir "$BATS_TEST_TMPDIR/outside"
  cd "$BATS_TEST_TMPDIR/outside"
  run_cmt '' -init
  [[ $status -eq 2 ]]
  expect_bytes "$OUT" ''
  expect_bytes "$ERR" $'不在 git 仓库的工作区中\n'
  [[ -z $(ls -A) ]]
  [[ ! -e $BATS_TEST_TMPDIR/.git-cmt.toml ]]
}

@test "-init is a mode of its own" {
  run_cmt '' -init -next-version
  [[ $status -eq 2 ]]
  expect_bytes "$ERR" "不能同时使用 -init 和 -next-version"$'\n'"$USAGE"
  run_cmt '' -init -amend
  [[ $status -eq 0 && $(cat "$OUT") == .git-cmt.toml ]]
}
