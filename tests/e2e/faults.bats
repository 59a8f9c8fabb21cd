#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# git-cmt under interruption and broken surroundings: signals while git runs,
# closed or broken standard streams, a failing message write, and a git that
# leaves something holding its output open. In each, the message file must be
# gone when the tool has ended.

load helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
  use_fake_git
  READY="$BATS_TEST_TMPDIR/git-ready"
  export READY
}

teardown() {
  if [[ -n "${TOOL_PID:-}" ]]; then kill -KILL "$TOOL_PID" 2>/dev/null || true; fi
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

ANSWERS=$'2\ncore\nstop cleanly\n\n\n\n'

# start_waiting_git: starts git-cmt in a session of its own, with SIGINT and
# SIGQUIT at their defaults (a script's background job would have them
# ignored), and waits until the fake git is running: it has written its pid to
# $READY and then becomes a plain `sleep`. Sets TOOL_PID and GIT_PID.
start_waiting_git() {
  export FAKE_GIT_DO='echo $$ > "$READY"; exec sleep 30'
  printf '%s' "$ANSWERS" > "$IN"
  setsid "$ENV" --default-signal=INT,QUIT "${CMT_ENV[@]}" "$GIT_CMT" \
    < "$IN" > "$OUT" 2> "$ERR" &
  TOOL_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s "$READY" ]] && break
    sleep 0.05
  done
  GIT_PID=$(cat "$READY")
  [[ -n "$GIT_PID" ]]
  # While git runs, the file it was given exists.
  [[ -e $(cat "$FAKE_GIT_LOG/path") ]]
}

# wait_tool: waits for git-cmt to end and sets status.
wait_tool() {
  status=0
  wait "$TOOL_PID" || status=$?
  TOOL_PID=""
}

expect_killed_line() {
  split_output
  [[ $(cat "$REST") =~ ^"run: \"$FAKE_BIN/git\": killed by signal $1 ("[^\)]+")"$ ]]
}

@test "Ctrl-C while git runs: git ends, the file goes, the failure line, then the tool ends by SIGINT" {
  start_waiting_git
  kill -INT -- "-$TOOL_PID"
  wait_tool
  expect_status 130
  expect_killed_line 2
}

@test "SIGINT to the tool alone is ignored: git finishes and its status stands" {
  export FAKE_GIT_DO='echo $$ > "$READY"; sleep 1; echo "git finished"'
  printf '%s' "$ANSWERS" > "$IN"
  setsid "$ENV" --default-signal=INT,QUIT "${CMT_ENV[@]}" "$GIT_CMT" \
    < "$IN" > "$OUT" 2> "$ERR" &
  TOOL_PID=$!
  for ((i = 0; i < 200; i++)); do [[ -s "$READY" ]] && break; sleep 0.05; done
  kill -INT "$TOOL_PID"
  kill -QUIT "$TOOL_PID"
  wait_tool
  expect_status 0
  split_output
  expect_bytes "$REST" $'git finished\n'
}

@test "SIGTERM and SIGHUP are passed on to git; the tool ends by the same signal" {
  local -a signals=(TERM:15 HUP:1)
  local pair
  for pair in "${signals[@]}"; do
    echo "case: SIG${pair%:*}"
    rm -f "$READY"
    start_waiting_git
    kill "-${pair%:*}" "$TOOL_PID"
    wait_tool
    expect_status $((128 + ${pair#*:}))
    expect_killed_line "${pair#*:}"
    # git got it, and is gone.
    ! kill -0 "$GIT_PID" 2>/dev/null
  done
}

@test "a git that sends SIGTERM to the tool gets it back and the tool ends by it" {
  export FAKE_GIT_DO='kill -TERM $PPID; sleep 2; echo "git finished"'
  run_cmt "$ANSWERS"
  expect_status 143
  expect_killed_line 15
}

@test "closed standard streams are reopened on /dev/null before any file is made" {
  export FAKE_GIT_DO='readlink /proc/$PPID/fd/0 /proc/$PPID/fd/1 /proc/$PPID/fd/2 > "$FAKE_GIT_LOG/tool-fds"'
  printf '%s' "$ANSWERS" > "$IN"
  local -a cases=("0<&-" "1>&-" "2>&-")
  local redirect
  for redirect in "${cases[@]}"; do
    echo "case: $redirect"
    rm -rf "$FAKE_GIT_LOG"
    status=0
    case $redirect in
      "0<&-") "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" 0<&- > "$OUT" 2> "$ERR" || status=$? ;;
      "1>&-") "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" < "$IN" 1>&- 2> "$ERR" || status=$? ;;
      "2>&-") "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" < "$IN" > "$OUT" 2>&- || status=$? ;;
    esac
    if [[ $redirect == "0<&-" ]]; then
      # No answers at all: the input has ended.
      expect_status 1
      expect_git_not_run
      continue
    fi
    expect_status 0
    expect_message $'fix(core): stop cleanly\n\n'
    grep -qx /dev/null "$FAKE_GIT_LOG/tool-fds"
    ! grep -q git_commit_ "$FAKE_GIT_LOG/tool-fds"
  done
}

@test "a message write that fails: the failure line, status 1, git not run, no file" {
  status=0
  printf '%s' "$ANSWERS" |
    bash -c 'ulimit -f 0; exec "$@"' - "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" 2>&1 |
    cat > "$OUT" || true
  status=${PIPESTATUS[1]}
  expect_status 1
  split_output
  [[ $(cat "$REST") =~ ^"write: \"$TMPDIR/git_commit_"[0-9]+"\": File too large"$ ]]
  expect_git_not_run
}

@test "a standard output that is broken or full while git's output is printed" {
  export FAKE_GIT_DO='head -c 300000 /dev/zero | tr "\0" x; echo'
  printf '%s' "$ANSWERS" > "$IN"
  status=0
  "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" < "$IN" 2> "$ERR" | head -c 10 > /dev/null ||
    true
  status=${PIPESTATUS[0]}
  expect_status 0
  status=0
  "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" < "$IN" > /dev/full 2> "$ERR" || status=$?
  expect_status 0
  [[ ! -s "$ERR" ]]
}

@test "something git leaves running with its output open does not hold the tool" {
  # A hang guard, not a timing check: the background sleep holds the pipe
  # for 60 s, far beyond the test's own limit.
  export FAKE_GIT_DO='sleep 60 & echo $! > "$FAKE_GIT_LOG/left"; echo "git done"'
  status=0
  timeout 30 "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" < <(printf '%s' "$ANSWERS") \
    > "$OUT" 2> "$ERR" || status=$?
  kill "$(cat "$FAKE_GIT_LOG/left")" || true
  expect_status 0
  split_output
  expect_bytes "$REST" $'git done\n'
}
