# SPDX-License-Identifier: MIT
# What the end-to-end tests of the release modes (and of the convention they
# read) share: a repository with one commit that shows in no changelog,
# commits made a minute apart, short ids, and the changelog on standard
# output.

load helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
  git commit -q -m 'chore(repo): start'
  TICK=1112912053
}

# c MESSAGE: commits MESSAGE (no change needed), a minute after the last one.
c() {
  TICK=$((TICK + 60))
  GIT_AUTHOR_DATE="$TICK +0000" GIT_COMMITTER_DATE="$TICK +0000" \
    git commit -q --allow-empty -m "$1"
}

# short REV: the first seven characters of REV's id.
short() { git rev-parse "$1" | cut -c1-7; }

# changelog: runs -changelog -, which must succeed; the changelog is in $OUT.
changelog() {
  run_cmt '' -changelog -
  expect_status 0
}
