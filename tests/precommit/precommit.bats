#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The repository's .pre-commit-hooks.yaml, used by Debian's pre-commit as a
# project would use it: from a repository that pre-commit clones (a local
# one, so the test needs no network), installed as the commit-msg hook, with
# the built git-cmt on PATH.

load ../e2e/helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  if ! command -v pre-commit > /dev/null; then
    skip "pre-commit is not installed (apt-get install pre-commit)"
  fi
  setup_isolation
  export PRE_COMMIT_HOME="$BATS_TEST_TMPDIR/pre-commit-cache"
  BIN="$BATS_TEST_TMPDIR/bin"
  mkdir -p "$BIN"
  ln -s "$GIT_CMT" "$BIN/git-cmt"
  export PATH="$BIN:$PATH"

  # The hooks' repository: this checkout's manifest, as committed.
  HOOKS="$BATS_TEST_TMPDIR/hooks"
  git init -q "$HOOKS"
  cp "$BATS_TEST_DIRNAME/../../.pre-commit-hooks.yaml" "$HOOKS/"
  git -C "$HOOKS" add .pre-commit-hooks.yaml
  git -C "$HOOKS" commit -q -m 'chore(hooks): the manifest'
  local rev
  rev=$(git -C "$HOOKS" rev-parse HEAD)
  cat > .pre-commit-config.yaml <<YAML
repos:
  - repo: $HOOKS
    rev: $rev
    hooks:
      - id: git-cmt-check
YAML
  git add .pre-commit-config.yaml
  pre-commit install --hook-type commit-msg > /dev/null
}

@test "pre-commit refuses a message that does not conform and accepts one that does" {
  status=0
  git commit -q -m 'feature(ui): add login' > "$OUT" 2>&1 || status=$?
  expect_status 1
  grep -qF "git-cmt -check" "$OUT"
  grep -qF ".git/COMMIT_EDITMSG:1:1: 错误: 未知的提交类型 'feature'" "$OUT"
  grep -qF "是否想写 'feat'?" "$OUT"
  ! git rev-parse -q --verify HEAD > /dev/null

  git commit -q -m 'feat(ui): add login' > "$OUT" 2>&1
  [[ $(git log -1 --format=%s) == 'feat(ui): add login' ]]
}
