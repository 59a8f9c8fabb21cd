#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# `cmake --install` of the build tree ($GIT_CMT_BUILD_DIR, with
# $CMAKE_COMMAND) into a scratch prefix, and the installed copy used as a
# user would: `git cmt` found on PATH, `git cmt --help` opening the manual
# page and `man -L zh_CN git-cmt` the Chinese one. (tests/completion/ loads the completion from such a prefix.)

: "${BATS_TEST_TIMEOUT:=120}"

setup_file() {
  PREFIX="$BATS_FILE_TMPDIR/prefix"
  export PREFIX
  # A static build installs the notices of the libraries it holds parts of.
  STATIC=$(sed -n 's/^GIT_CMT_STATIC:BOOL=//p' "$GIT_CMT_BUILD_DIR/CMakeCache.txt")
  export STATIC
  "${CMAKE_COMMAND:-cmake}" --install "$GIT_CMT_BUILD_DIR" --prefix "$PREFIX" \
    >"$BATS_FILE_TMPDIR/install.log"
}

load ../prefix

setup() {
  setup_user
}

@test "the program, the manual page, the completions and the documents, and nothing else, are installed" {
  expect_prefix_files "$STATIC" git-cmt.1
}

@test "git cmt runs the installed git-cmt: the author notice, and a commit" {
  expect_git_cmt_works
}

@test "git cmt --help opens the installed manual page, and man -L zh_CN the Chinese one, which man finds through PATH" {
  expect_manual_found git-cmt.1
}
