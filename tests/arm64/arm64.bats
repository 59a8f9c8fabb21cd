#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The linux-arm64 git-cmt ($GIT_CMT_ARM64, cross-compiled) run under
# qemu-aarch64-static, against the x64 one ($GIT_CMT): the same arguments in
# the same repository give the same bytes on standard output and standard
# error and the same status. The arm64 git-cmt runs the machine's git, as
# qemu runs a program that the emulated one starts natively.

load ../e2e/helpers

setup() {
  [[ -x ${GIT_CMT_ARM64:-} ]] || {
    echo "GIT_CMT_ARM64 names no executable: '${GIT_CMT_ARM64:-}'" >&2
    return 1
  }
  setup_isolation
}

# both NAME ARG...: runs git-cmt with ARG..., as argv[0] "git-cmt", once for
# each architecture, standard input from $IN; fails unless standard output,
# standard error and the status are the same. Leaves them in
# $BATS_TEST_TMPDIR/NAME.{x64,arm64}.{out,err,status}.
both() {
  local name=$1 base
  shift
  base=$BATS_TEST_TMPDIR/$name
  (exec -a git-cmt "$GIT_CMT" "$@") <"$IN" >"$base.x64.out" 2>"$base.x64.err" &&
    echo 0 >"$base.x64.status" || echo $? >"$base.x64.status"
  qemu-aarch64-static -0 git-cmt "$GIT_CMT_ARM64" "$@" <"$IN" \
    >"$base.arm64.out" 2>"$base.arm64.err" &&
    echo 0 >"$base.arm64.status" || echo $? >"$base.arm64.status"
  local part
  for part in out err status; do
    cmp "$base.x64.$part" "$base.arm64.$part" || {
      echo "git-cmt $*: the $part differs; x64:"
      cat -A "$base.x64.$part"
      echo "arm64:"
      cat -A "$base.arm64.$part"
      return 1
    }
  done
}

@test "it is the static arm64 executable" {
  run file -b "$GIT_CMT_ARM64"
  [[ $output == *'ARM aarch64'* && $output == *'statically linked'* ]]
}

@test "-h, -check of a good and a bad message, -changelog - and -next-version: the same bytes as on x64" {
  printf 'feat(ui): add the list view\n\nshows every entry\n' >good.msg
  printf 'feature(ui): add the list view\n' >bad.msg
  git commit -q -m 'feat(core): the first feature'
  git tag v0.1.0
  local i
  for i in 1 2 3; do
    echo "$i" >>a.txt
    git commit -q -am "fix(core): mend number $i"
  done
  git commit -q --allow-empty -m $'feat(api)!: drop the old call\n\nBREAKING CHANGE: call() is gone'
  git commit -q --allow-empty -m 'update the readme'
  : >"$IN"
  local -a cases=(
    # name       status  arguments
    usage        0       -h
    good         0       '-check good.msg'
    bad          1       '-check bad.msg'
    stdin        1       '-check -'
    changelog    0       '-changelog -'
    next         0       -next-version
  )
  for ((i = 0; i < ${#cases[@]}; i += 3)); do
    [[ ${cases[i]} != stdin ]] || cp bad.msg "$IN"
    # shellcheck disable=SC2086  # the arguments are split on purpose
    both "${cases[i]}" ${cases[i + 2]}
    [[ $(<"$BATS_TEST_TMPDIR/${cases[i]}.arm64.status") == "${cases[i + 1]}" ]] || {
      echo "${cases[i + 2]}: status $(<"$BATS_TEST_TMPDIR/${cases[i]}.arm64.status")"
      return 1
    }
    : >"$IN"
  done
  # What was compared holds what it should.
  grep -q '^## v0.1.0 ' "$BATS_TEST_TMPDIR/changelog.arm64.out"
  grep -q 'mend number 3' "$BATS_TEST_TMPDIR/changelog.arm64.out"
  [[ $(<"$BATS_TEST_TMPDIR/next.arm64.out") == v[0-9]* ]]
  grep -q "未知的提交类型 'feature'" "$BATS_TEST_TMPDIR/bad.arm64.err"
  grep -q '^Usage of git-cmt:' "$BATS_TEST_TMPDIR/usage.arm64.err"
}
