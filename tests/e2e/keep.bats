#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# A message git refuses is kept in the git directory, and -retry commits it,
# with real git and real hooks: the notice, the kept bytes, where they are
# kept, what -retry does with them, and that a script's commit that goes
# through still runs git once.

# Keys are given to press as words such as =text, which are no assignments.
# shellcheck disable=SC2283

load helpers
load terminal_helpers

: "${BATS_TEST_TIMEOUT:=300}"

setup() {
  setup_isolation
  TMUX_CMD=()
  # A git that logs the command of each run, one a line, to $GIT_CALLS.
  GIT_CALLS="$BATS_TEST_TMPDIR/git-calls"
  LOG_BIN="$BATS_TEST_TMPDIR/log-bin"
  mkdir -p "$LOG_BIN"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\nexec "%s" "$@"\n' \
    "$GIT_CALLS" "$REAL_GIT" > "$LOG_BIN/git"
  chmod 755 "$LOG_BIN/git"
  CMT_ENV=("PATH=$LOG_BIN:$PATH")
  READY="$BATS_TEST_TMPDIR/hook-ready"
}

teardown() {
  if [[ -n "${TOOL_PID:-}" ]]; then kill -KILL "$TOOL_PID" 2>/dev/null || true; fi
  term_stop
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# --- Helpers of this file ----------------------------------------------------

# notice PATH: the line that tells where the message was kept.
notice() {
  printf '提交信息已保存在 "%s"，用 git cmt -retry 重新提交\n' "$1"
}

NOTHING_KEPT=$'没有可以重新提交的提交信息\n'

# hook NAME CODE: installs the hook NAME of the repository of the current
# directory, running the shell code CODE.
hook() {
  local hooks
  hooks=$(git rev-parse --git-path hooks)
  mkdir -p "$hooks"
  printf '#!/bin/sh\n%s\n' "$2" > "$hooks/$1"
  chmod 755 "$hooks/$1"
}

# new_repo DIR: makes a repository in DIR with a.txt staged and goes there.
new_repo() {
  git init -q "$1"
  cd "$1"
  echo 'first line' > a.txt
  git add a.txt
}

# twin_commit: prints the id of the commit git-cmt makes of $ALL_ANSWERS in
# a repository like the one setup_isolation makes, with nothing refused:
# with the same tree, identities and dates, a commit of the same message has
# the same id.
twin_commit() {
  (
    new_repo "$BATS_TEST_TMPDIR/twin"
    printf '%s' "$ALL_ANSWERS" | "$GIT_CMT" > /dev/null 2>&1
    git rev-parse HEAD
  )
}

# expect_calls COMMAND...: git ran exactly these commands, in this order,
# since the log was last cleared; clears it.
expect_calls() {
  local want got
  want=$(printf '%s\n' "$@")
  got=$(cat "$GIT_CALLS" 2> /dev/null || true)
  rm -f "$GIT_CALLS"
  if [[ $got != "$want" ]]; then
    printf 'git ran: %s\nexpected: %s\n' "$got" "$want"
    return 1
  fi
}

# --- Refused, kept, retried -------------------------------------------------

# bats test_tags=ordinary
@test "refused by pre-commit, by commit-msg, or with nothing staged: git's say and status, the notice, the bytes kept; -retry commits them as a first run would" {
  local twin
  twin=$(twin_commit)
  # Set-up that makes git refuse | what mends it.
  local -a cases=(
    "hook pre-commit 'echo \"pre-commit: tests fail\" >&2; exit 1'|rm .git/hooks/pre-commit"
    "hook commit-msg 'echo \"commit-msg: no ticket\"; exit 3'|rm .git/hooks/commit-msg"
    "git rm -q --cached a.txt|git add a.txt"
  )
  local i said git_status
  for i in "${!cases[@]}"; do
    echo "case: ${cases[i]%|*}"
    new_repo "$BATS_TEST_TMPDIR/repo$i"
    eval "${cases[i]%|*}"
    # What git itself says and how it ends, given the same message.
    printf '%s' "$ALL_MESSAGE" > "$BATS_TEST_TMPDIR/message"
    git_status=0
    said=$(git commit -F "$BATS_TEST_TMPDIR/message" < /dev/null 2>&1) ||
      git_status=$?
    [[ $git_status != 0 ]]

    rm -f "$GIT_CALLS"
    run_cmt "$ALL_ANSWERS"
    expect_status "$git_status"
    expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
    expect_bytes "$ERR" "$(notice .git/CMT_EDITMSG)"$'\n'
    expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"
    [[ $(stat -c %a .git/CMT_EDITMSG) == 600 ]]
    expect_calls commit rev-parse
    # Nothing else was left in the git directory.
    [[ -z $(compgen -G '.git/CMT_EDITMSG.*') ]]

    eval "${cases[i]#*|}"
    run_cmt "" -retry
    expect_status 0
    grep -q "feat(ui): add the list view" "$OUT"
    expect_bytes "$ERR" ""
    [[ ! -e .git/CMT_EDITMSG ]]
    [[ $(git rev-parse HEAD) == "$twin" ]]
    expect_calls rev-parse commit
  done
}

# bats test_tags=ordinary
@test "-retry refused again keeps the message; -retry passes -- --no-verify on; -retry -amend replaces the last commit" {
  git commit -q -m first
  hook pre-commit 'echo "pre-commit: tests fail"; exit 1'
  echo two > b.txt
  git add b.txt
  run_cmt "$ALL_ANSWERS"
  expect_status 1

  echo "case: refused again"
  run_cmt "" -retry
  expect_status 1
  expect_bytes "$OUT" $'pre-commit: tests fail\n'
  expect_bytes "$ERR" "$(notice .git/CMT_EDITMSG)"$'\n'
  expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"

  echo "case: -retry -- --no-verify"
  run_cmt "" -retry -- --no-verify
  expect_status 0
  expect_bytes "$ERR" ""
  [[ ! -e .git/CMT_EDITMSG ]]
  [[ $(git rev-list --count HEAD) == 2 ]]
  expect_bytes <(git log -1 --format=%B) "$ALL_MESSAGE"$'\n\n'

  echo "case: -retry -amend"
  echo three > c.txt
  git add c.txt
  run_cmt $'2\ncore\nmend it\n\n\n\n'
  expect_status 1
  rm .git/hooks/pre-commit
  run_cmt "" -retry -amend
  expect_status 0
  expect_bytes "$ERR" ""
  [[ ! -e .git/CMT_EDITMSG ]]
  [[ $(git rev-list --count HEAD) == 2 ]]
  expect_bytes <(git log -1 --format=%B) $'fix(core): mend it\n\n'
  [[ $(git show --name-only --format= HEAD | sort | paste -sd ' ') == "b.txt c.txt" ]]
}

@test "-retry that fails before git commits, with TMPDIR missing or git gone: the kept message stays byte for byte" {
  hook pre-commit 'exit 1'
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  rm .git/hooks/pre-commit
  # A git that answers the lookup of the git directory, then is gone, as if
  # it were removed between the two runs.
  local gone_bin="$BATS_TEST_TMPDIR/gone-bin"
  mkdir -p "$gone_bin"
  printf '#!/bin/sh\n"%s" "$@"\nstatus=$?\n"%s" -f "$0"\nexit $status\n' \
    "$REAL_GIT" "$(command -v rm)" > "$gone_bin/git"
  chmod 755 "$gone_bin/git"
  # The environment of the case | what the tool prints.
  local -a cases=(
    "TMPDIR=$BATS_TEST_TMPDIR/missing|open: \"$BATS_TEST_TMPDIR/missing/git_commit_"
    "PATH=$gone_bin|executable file not found in \$PATH"
  )
  local case
  for case in "${cases[@]}"; do
    echo "case: ${case%%|*}"
    CMT_ENV=("${case%%|*}")
    run_cmt "" -retry
    expect_status 1
    [[ $(cat "$OUT") == *"${case#*|}"* ]] || { cat "$OUT"; return 1; }
    expect_bytes "$ERR" ""
    expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"
    expect_no_commit
  done
  [[ ! -e "$gone_bin/git" ]]
}

# bats test_tags=ordinary
@test "-retry with nothing kept, or outside a repository: one line, status 1, no commit tried" {
  mkdir -p "$BATS_TEST_TMPDIR/outside"
  local dir
  for dir in "$REPO" "$BATS_TEST_TMPDIR/outside"; do
    echo "case: in $dir"
    cd "$dir"
    run_cmt "$ALL_ANSWERS" -retry
    expect_status 1
    expect_bytes "$OUT" ""
    expect_bytes "$ERR" "$NOTHING_KEPT"
    expect_calls rev-parse
  done
}

# bats test_tags=ordinary
@test "a script's commit that goes through runs git once, and leaves a kept message alone" {
  hook pre-commit 'exit 1'
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  rm .git/hooks/pre-commit "$GIT_CALLS"
  run_cmt_pipe $'2\ncore\nother\n\n\n\n'
  expect_status 0
  expect_bytes "$ERR" ""
  expect_calls commit
  expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"
}

@test "at a terminal, a commit through the dialogue removes a kept message" {
  hook pre-commit 'exit 1'
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  rm .git/hooks/pre-commit
  [[ -e .git/CMT_EDITMSG ]]
  term_start 80 30
  term_run
  answer "$Q_TYPE" =2
  answer "$Q_SCOPE" =core
  answer "$Q_SUBJECT" =other
  answer "$Q_BODY"
  answer "$Q_BREAKING"
  answer "$Q_CLOSES"
  expect_exit 0
  expect_commit 'fix(core): other'
  [[ ! -e .git/CMT_EDITMSG ]]
}

@test "at a terminal, a kept message is told of before the list, and Up brings back each of its answers" {
  hook pre-commit 'exit 1'
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  rm .git/hooks/pre-commit
  term_start 120 40
  term_run
  wait_for_screen "$Q_TYPE"
  [[ $(screen) == *'上次未能提交的提交信息仍保存着：在各问题按 ↑ 可取回其中的回答，或用 git cmt -retry 原样提交'*'[1] feat:'* ]]
  local q
  for q in "$Q_TYPE" "$Q_SCOPE" "$Q_SUBJECT" "$Q_BODY" "$Q_BREAKING" "$Q_CLOSES"; do
    answer "$q" Up
  done
  expect_exit 0
  expect_commit "$ALL_MESSAGE"
  [[ ! -e .git/CMT_EDITMSG ]]
}

@test "at a terminal, Up and Enter at every question commit the kept message again, its empty answers empty; a second Up is this run's" {
  hook pre-commit 'exit 1'
  run_cmt $'1\nui\nshort one\n\n\n\n'
  expect_status 1
  rm .git/hooks/pre-commit
  term_start 80 30
  term_run
  local q
  for q in "$Q_TYPE" "$Q_SCOPE" "$Q_SUBJECT" "$Q_BODY" "$Q_BREAKING" "$Q_CLOSES"; do
    answer "$q" Up
  done
  expect_exit 0
  expect_commit 'feat(ui): short one'
  [[ ! -e .git/CMT_EDITMSG ]]

  # Kept again: past the empty kept body, Up goes on to this run's answers.
  hook pre-commit 'exit 1'
  echo two > b.txt
  git add b.txt
  run_cmt $'1\nui\nshort one\n\n\n\n'
  expect_status 1
  rm .git/hooks/pre-commit
  term_run
  answer "$Q_TYPE" Up
  answer "$Q_SCOPE" Up
  answer "$Q_SUBJECT" =other
  answer "$Q_BODY" Up Up
  answer "$Q_BREAKING" Up
  answer "$Q_CLOSES" Up
  expect_exit 0
  expect_commit $'feat(ui): other\n\nother'
}

@test "Ctrl-C while a slow pre-commit hook runs: the message is kept, then the tool ends by SIGINT" {
  hook pre-commit 'echo $$ > "'"$READY"'"; exec sleep 30'
  printf '%s' "$ALL_ANSWERS" > "$IN"
  setsid "$ENV" --default-signal=INT,QUIT "${CMT_ENV[@]}" "$GIT_CMT" \
    < "$IN" > "$OUT" 2> "$ERR" &
  TOOL_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do [[ -s "$READY" ]] && break; sleep 0.05; done
  [[ -s "$READY" ]]
  # As a terminal sends it: to the whole process group.
  kill -INT -- "-$TOOL_PID"
  status=0
  wait "$TOOL_PID" || status=$?
  TOOL_PID=""
  expect_status 130
  expect_bytes "$OUT" "$DIALOGUE"'run: "'"$LOG_BIN/git"'": killed by signal 2 (Interrupt)'$'\n'
  expect_bytes "$ERR" "$(notice .git/CMT_EDITMSG)"$'\n'
  expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"
  expect_no_commit
}

# --- Where the message is kept -----------------------------------------------

@test "a git whose lookup of the git directory warns first: the message is kept there all the same, and -retry commits it" {
  local warn_bin="$BATS_TEST_TMPDIR/warn-bin"
  mkdir -p "$warn_bin"
  printf '#!/bin/sh\nif [ "$1" = rev-parse ]; then echo "warning: %s" >&2; fi\nexec "%s" "$@"\n' \
    'unable to access /nowhere/.config/git/attributes' "$REAL_GIT" > "$warn_bin/git"
  chmod 755 "$warn_bin/git"
  CMT_ENV=("PATH=$warn_bin:$PATH")
  hook pre-commit 'exit 1'
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  expect_bytes "$ERR" "$(notice .git/CMT_EDITMSG)"$'\n'
  expect_bytes .git/CMT_EDITMSG "$ALL_MESSAGE"
  rm .git/hooks/pre-commit
  run_cmt "" -retry
  expect_status 0
  expect_bytes "$ERR" ""
  expect_bytes <(git log -1 --format=%B) "$ALL_MESSAGE"$'\n\n'
  [[ ! -e .git/CMT_EDITMSG ]]
}

@test "from a subdirectory, in a linked worktree, with GIT_DIR, in a submodule: each keeps its own message in its git directory" {
  git commit -q -m first
  mkdir sub-dir
  git worktree add -q "$BATS_TEST_TMPDIR/linked"
  new_repo "$BATS_TEST_TMPDIR/module-origin"
  git commit -q -m module
  cd "$REPO"
  git -c protocol.file.allow=always submodule add -q \
    "$BATS_TEST_TMPDIR/module-origin" module 2> /dev/null
  git commit -q -m 'add the module'
  cp -R .git "$BATS_TEST_TMPDIR/elsewhere.git"
  # Where git-cmt runs | its environment | the git directory.
  local -a cases=(
    "$REPO/sub-dir||$REPO/.git"
    "$BATS_TEST_TMPDIR/linked||$REPO/.git/worktrees/linked"
    "$REPO|GIT_DIR=$BATS_TEST_TMPDIR/elsewhere.git GIT_WORK_TREE=$REPO|$BATS_TEST_TMPDIR/elsewhere.git"
    "$REPO/module||$REPO/.git/modules/module"
  )
  local i case dir extra
  local -a env_extra
  # With nothing staged each refuses, each with its own message.
  for i in "${!cases[@]}"; do
    case=${cases[i]}
    IFS='|' read -r dir extra _ <<< "$case"
    echo "case: $case"
    cd "$dir"
    read -ra env_extra <<< "$extra"
    CMT_ENV=("PATH=$LOG_BIN:$PATH" "${env_extra[@]}")
    run_cmt $'1\nui\nmessage '"$i"$'\n\n\n\n'
    expect_status 1
    expect_bytes "$ERR" "$(notice "${case##*|}/CMT_EDITMSG")"$'\n'
  done
  for i in "${!cases[@]}"; do
    case=${cases[i]}
    expect_bytes "$(cd "${case%%|*}" && realpath -m "${case##*|}/CMT_EDITMSG")" \
      $'feat(ui): message '"$i"$'\n\n'
  done
  # The linked worktree's -retry commits its own.
  cd "$BATS_TEST_TMPDIR/linked"
  echo linked > linked.txt
  git add linked.txt
  CMT_ENV=("PATH=$LOG_BIN:$PATH")
  run_cmt "" -retry
  expect_status 0
  expect_bytes <(git log -1 --format=%B) $'feat(ui): message 1\n\n'
  [[ ! -e "$REPO/.git/worktrees/linked/CMT_EDITMSG" ]]
  expect_bytes "$REPO/.git/CMT_EDITMSG" $'feat(ui): message 0\n\n'
}
