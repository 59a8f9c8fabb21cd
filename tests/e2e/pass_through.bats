#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# What follows git-cmt's own options goes to `git commit` as it is: its
# options and pathspecs work as they do for `git commit`, with real git.

load helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
  git commit -q -m 'first'
  ANSWERS=$'1\nui\nadd the list view\n\n\n\n'
  MESSAGE='feat(ui): add the list view'
}

teardown() {
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# bats test_tags=ordinary
@test "-a commits a change that was not staged" {
  echo 'second line' >> a.txt
  run_cmt "$ANSWERS" -- -a
  expect_status 0
  [[ $(git log -1 --format=%s) == "$MESSAGE" ]]
  [[ -z $(git status --porcelain) ]]
}

# bats test_tags=ordinary
@test "--no-verify skips a refusing hook, and -S comes before it" {
  printf '#!/bin/sh\necho refused by the hook\nexit 1\n' > .git/hooks/pre-commit
  chmod +x .git/hooks/pre-commit
  echo two > b.txt
  git add b.txt
  run_cmt "$ANSWERS"
  expect_status 1
  grep -q 'refused by the hook' "$OUT"
  [[ $(git rev-list --count HEAD) == 1 ]]

  run_cmt "$ANSWERS" -- --no-verify
  expect_status 0
  [[ $(git log -1 --format=%s) == "$MESSAGE" ]]
}

# bats test_tags=ordinary
@test "-s adds the sign-off trailer" {
  echo two > b.txt
  git add b.txt
  run_cmt "$ANSWERS" -amend -- -s
  expect_status 0
  [[ $(git rev-list --count HEAD) == 1 ]]
  expect_bytes <(git log -1 --format=%B) \
    "$MESSAGE"$'\n\nSigned-off-by: C O Mitter <committer@example.com>\n\n'
}

# bats test_tags=ordinary
@test "a pathspec commits only that file" {
  echo two > b.txt
  echo three > c.txt
  git add b.txt c.txt
  run_cmt "$ANSWERS" b.txt
  expect_status 0
  [[ $(git show --name-only --format= HEAD) == b.txt ]]
  [[ $(git status --porcelain) == 'A  c.txt' ]]
}

# bats test_tags=ordinary
@test "-e opens git's editor on the laid-out message" {
  echo two > b.txt
  git add b.txt
  # The editor finds the message and adds a line to the body.
  CMT_ENV=("GIT_EDITOR=printf 'edited\\n' >> ")
  run_cmt "$ANSWERS" -- -e
  expect_status 0
  expect_bytes <(git log -1 --format=%B) "$MESSAGE"$'\n\nedited\n\n'
}

# bats test_tags=ordinary
@test "an argument git refuses beside -F: git's message and status" {
  echo two > b.txt
  git add b.txt
  local said git_status=0
  said=$(git commit -F /dev/null -m x < /dev/null 2>&1) || git_status=$?
  [[ $git_status == 128 ]]

  run_cmt "$ANSWERS" -- -m other
  expect_status 128
  expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
  [[ $(git rev-list --count HEAD) == 1 ]]
}
