#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Signals that reach git-cmt at the edges of git's run: after the message
# file exists but before git has started, the file goes and the tool ends by
# the signal; a signal the tool was started with ignored stays ignored while
# git runs.

load helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
  use_fake_git
  READY="$BATS_TEST_TMPDIR/git-ready"
  export READY
  ANSWERS=$'2\ncore\nstop cleanly\n\n\n\n'
  printf '%s' "$ANSWERS" > "$IN"
}

teardown() {
  if [[ -n "${TOOL_PID:-}" ]]; then kill -KILL "$TOOL_PID" 2>/dev/null || true; fi
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# wait_tool: waits for git-cmt to end and sets status.
wait_tool() {
  status=0
  wait "$TOOL_PID" || status=$?
  TOOL_PID=""
}

# The number of faccessat2 on x86-64 and arm64: the call with which the
# search of $PATH checks that the git it found may be executed.
FACCESSAT2=439

@test "a signal between the message file and git's start: the file goes, git never runs, the tool ends by it" {
  command -v strace || skip "strace is not installed"
  local -a signals=(INT:2 QUIT:3 TERM:15 HUP:1)
  local pair i nr file
  for pair in "${signals[@]}"; do
    echo "case: SIG${pair%:*}"
    rm -rf "$FAKE_GIT_LOG"
    # strace holds the tool for two seconds as it enters its first
    # faccessat2, in the search for git: the file is written, git not yet
    # started. -D keeps the tool itself the process started here.
    setsid "$ENV" --default-signal=INT,QUIT "${CMT_ENV[@]}" \
      strace -D -o /dev/null -e trace=faccessat2 \
      -e inject=faccessat2:delay_enter=2000000:when=1 "$GIT_CMT" \
      < "$IN" > "$OUT" 2> "$ERR" &
    TOOL_PID=$!
    nr=""
    for ((i = 0; i < 150; i++)); do
      read -r nr _ < "/proc/$TOOL_PID/syscall" || true
      [[ $nr == "$FACCESSAT2" ]] && break
      sleep 0.01
    done
    [[ $nr == "$FACCESSAT2" ]]
    file=$(compgen -G "$TMPDIR/git_commit_*")
    [[ -f $file ]]
    kill "-${pair%:*}" "$TOOL_PID"
    wait_tool
    expect_status $((128 + ${pair#*:}))
    [[ ! -e $file ]]
    expect_no_message_file
    expect_git_not_run
    expect_bytes "$OUT" "$DIALOGUE"
    expect_bytes "$ERR" ""
  done
}

@test "started with SIGHUP ignored (nohup) or SIGTERM ignored: that signal while git runs is ignored, git's status stands" {
  export FAKE_GIT_DO='echo $$ > "$READY"; sleep 1; echo "git finished"'
  # How the tool is started | the signal.
  local -a cases=("nohup|HUP" "$ENV --ignore-signal=TERM|TERM")
  local case i
  local -a start
  for case in "${cases[@]}"; do
    echo "case: ${case%|*} and SIG${case#*|}"
    rm -f "$READY"
    read -ra start <<< "${case%|*}"
    setsid "${start[@]}" "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" \
      < "$IN" > "$OUT" 2> "$ERR" &
    TOOL_PID=$!
    for ((i = 0; i < 200; i++)); do [[ -s "$READY" ]] && break; sleep 0.05; done
    [[ -s "$READY" ]]
    kill "-${case#*|}" "$TOOL_PID"
    wait_tool
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'git finished\n'
    expect_bytes "$ERR" ""
  done
}
