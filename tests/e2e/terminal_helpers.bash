# SPDX-License-Identifier: MIT
# Driving git-cmt on a real terminal: a private tmux server per test, a pane
# running an interactive bash, keys typed with send-keys and the screen read
# with capture-pane. Loaded after helpers.bash, whose setup_isolation must
# have run.
#
# The pane runs the command `cmt` ($TERM_DIR/bin/cmt, written by term_run),
# which records, in $TERM_DIR:
#   before  stty -g just before the tool starts
#   pid     the tool's process id (the same process all its life, also under
#           a wrapper such as valgrind)
#   after   stty -g as soon as the tool has ended, before the shell of the
#           pane touches the terminal
#   rc      the tool's exit status, 128+N for a death by signal N; written
#           last, so that once it is there the others are too
# cmt itself survives the keyboard's signals, so that it can record them.
# shellcheck disable=SC2034

# How long a wait for the screen or for the end of the tool may take before
# the test fails. Only a failing test ever waits that long; a wrapper such as
# valgrind gets more.
TERM_WAIT_SECONDS=${TERM_WAIT_SECONDS:-20}

# term_start COLUMNS ROWS [NAME=VALUE | -NAME]...: starts a tmux server of
# this test (ending the one started before) with one pane of that size in
# $REPO,
# running `bash --norc --noprofile` in an environment of only: the isolated
# HOME, git configuration, identities and dates, TMPDIR, TZ, PATH with
# $TERM_DIR/bin first, TERM=screen and LC_ALL=C, changed by the arguments:
# NAME=VALUE sets a variable, -NAME leaves it out. Waits for the prompt.
term_start() {
  local columns=$1 rows=$2
  shift 2
  unset TMUX TMUX_PANE
  # The servers' sockets go in the test's directory, which bats removes.
  export TMUX_TMPDIR="$BATS_TEST_TMPDIR"
  TERM_DIR="$BATS_TEST_TMPDIR/term"
  mkdir -p "$TERM_DIR/bin"
  if [[ ${#CMT_WRAPPER[@]} -gt 0 && -z "${TERM_WAIT_RAISED:-}" ]]; then
    TERM_WAIT_SECONDS=$((TERM_WAIT_SECONDS * 3))
    TERM_WAIT_RAISED=1
  fi
  term_stop
  # A server of its own each time: the one just ended may still hold its
  # socket for a moment.
  TERM_SERVERS=$((${TERM_SERVERS:-0} + 1))
  TMUX_CMD=(tmux -L "cmt$$-$BATS_TEST_NUMBER-$TERM_SERVERS" -f /dev/null)

  local -A vars=(
    [HOME]=$HOME [PATH]="$TERM_DIR/bin:$PATH" [TERM]=screen [LC_ALL]=C
    [TZ]=UTC [TMPDIR]=$TMPDIR [GIT_CONFIG_NOSYSTEM]=1
    [GIT_CONFIG_GLOBAL]=$GIT_CONFIG_GLOBAL
    [GIT_CEILING_DIRECTORIES]=$GIT_CEILING_DIRECTORIES
    [GIT_AUTHOR_NAME]=$GIT_AUTHOR_NAME [GIT_AUTHOR_EMAIL]=$GIT_AUTHOR_EMAIL
    [GIT_AUTHOR_DATE]=$GIT_AUTHOR_DATE
    [GIT_COMMITTER_NAME]=$GIT_COMMITTER_NAME
    [GIT_COMMITTER_EMAIL]=$GIT_COMMITTER_EMAIL
    [GIT_COMMITTER_DATE]=$GIT_COMMITTER_DATE
    # bash's own: a short prompt, and its history kept out of HOME.
    [PS1]='$ ' [HISTFILE]="$TERM_DIR/bash_history"
  )
  # A sanitizer build's settings, when the run has them.
  local arg
  for arg in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    if [[ -n "${!arg:-}" ]]; then vars[$arg]=${!arg}; fi
  done
  for arg in "$@"; do
    if [[ "$arg" == -* ]]; then
      unset "vars[${arg#-}]"
    else
      vars[${arg%%=*}]=${arg#*=}
    fi
  done
  local -a env=()
  for arg in "${!vars[@]}"; do env+=("$arg=${vars[$arg]}"); done

  "${TMUX_CMD[@]}" new-session -d -s cmt -x "$columns" -y "$rows" \
    -c "$REPO" -- "$ENV" -i "${env[@]}" bash --norc --noprofile
  wait_for_screen '$'
}

# term_stop: ends the tmux server term_start started last, if any.
term_stop() {
  if [[ ${#TMUX_CMD[@]} -gt 0 ]]; then
    "${TMUX_CMD[@]}" kill-server 2> /dev/null || true
  fi
}

# term_run [--pipe] [ARG...]: writes the command `cmt`, which runs the tool
# with ARG..., its environment changed by CMT_ENV and put behind CMT_WRAPPER
# as helpers.bash does; with --pipe its standard output goes through cat.
# Then types `cmt` in the pane. term_write_runner does only the first part.
term_run() {
  term_write_runner "$@"
  term_line cmt
}

# shellcheck disable=SC2016  # the runner's own expansions
term_write_runner() {
  local pipe=""
  if [[ "${1:-}" == --pipe ]]; then
    pipe=1
    shift
  fi
  local runner="$TERM_DIR/bin/cmt"
  rm -f "$TERM_DIR/rc" "$TERM_DIR/pid" "$TERM_DIR/before" "$TERM_DIR/after"
  {
    echo '#!/bin/bash'
    echo 'trap : INT QUIT TERM HUP'
    echo 'ulimit -c 0'
    printf 'D=%q\n' "$TERM_DIR"
    echo 'rm -f "$D/rc" "$D/pid" "$D/before" "$D/after"'
    echo 'stty -g > "$D/before"'
    printf '%q ' "$ENV" "${CMT_ENV[@]}" /bin/sh -c 'echo $$ > "$0"; exec "$@"' \
      "$TERM_DIR/pid" "${CMT_WRAPPER[@]}" "$GIT_CMT" "$@"
    if [[ -n "$pipe" ]]; then
      echo '| cat; status=${PIPESTATUS[0]}'
    else
      printf '\nstatus=$?\n'
    fi
    echo 'stty -g > "$D/after"'
    echo 'echo "$status" > "$D/rc.new" && mv "$D/rc.new" "$D/rc"'
  } > "$runner"
  chmod 755 "$runner"
}

# term_line TEXT: types TEXT and Enter in the pane's shell.
term_line() {
  "${TMUX_CMD[@]}" send-keys -t cmt -l -- "$1"
  "${TMUX_CMD[@]}" send-keys -t cmt Enter
}

# press TOKEN...: sends keys to the pane. A token that starts with = is text,
# sent as it is but with each _ sent as a space; one that starts with % is
# bytes in hexadecimal (%1b5b44), sent as they are; the token ... is a pause
# of 0.3 s, as a person makes between two keys (far longer than the editor waits
# for the rest of a key's sequence); any other token is a tmux key name
# (Left, C-a, M-b, F1, BSpace, Escape, ...).
press() {
  local token
  local -a keys=()  # key names not sent yet, sent together
  for token in "$@" =; do
    if [[ "$token" != [=%]* && "$token" != ... ]]; then
      keys+=("$token")
      continue
    fi
    if [[ ${#keys[@]} -gt 0 ]]; then
      "${TMUX_CMD[@]}" send-keys -t cmt "${keys[@]}"
      keys=()
    fi
    if [[ "$token" == ... ]]; then
      sleep 0.3
    elif [[ "$token" == =* ]]; then
      token=${token#=}
      [[ -z "$token" ]] ||
        "${TMUX_CMD[@]}" send-keys -t cmt -l -- "${token//_/ }"
    else
      # shellcheck disable=SC2001,SC2046  # split into bytes
      "${TMUX_CMD[@]}" send-keys -t cmt -H $(sed 's/../& /g' <<< "${token#%}")
    fi
  done
}

# screen: prints the visible screen, wrapped rows kept apart.
screen() {
  "${TMUX_CMD[@]}" capture-pane -p -t cmt
}

# screen_all: prints all that the pane has shown since it started, wrapped
# rows joined into the line they wrap.
screen_all() {
  "${TMUX_CMD[@]}" capture-pane -p -J -S - -t cmt
}

# count_in TEXT HAYSTACK: prints how often TEXT occurs in HAYSTACK.
count_in() {
  local rest=$2 n=0
  while [[ -n "$1" && "$rest" == *"$1"* ]]; do
    rest=${rest#*"$1"}
    n=$((n + 1))
  done
  echo "$n"
}

# wait_for_screen TEXT [COUNT]: waits until the pane has shown TEXT at least
# COUNT times (1 by default), looking every 50 ms. Wrapped rows are joined,
# so TEXT may be a question wider than the window.
wait_for_screen() {
  local text=$1 count=${2:-1} deadline=$((SECONDS + TERM_WAIT_SECONDS))
  local shown
  while :; do
    shown=$(screen_all)
    if (($(count_in "$text" "$shown") >= count)); then return 0; fi
    if ((SECONDS > deadline)); then
      echo "waited ${TERM_WAIT_SECONDS}s for ${count}x $(printf %q "$text"); the pane shows:"
      screen_all | cat -A
      return 1
    fi
    sleep 0.05
  done
}

# wait_for_exit: waits until the tool has ended and cmt has recorded it; sets
# status to the exit status.
wait_for_exit() {
  local deadline=$((SECONDS + TERM_WAIT_SECONDS))
  until [[ -e "$TERM_DIR/rc" ]]; do
    if ((SECONDS > deadline)); then
      echo "waited ${TERM_WAIT_SECONDS}s for git-cmt to end; the pane shows:"
      screen_all | cat -A
      return 1
    fi
    sleep 0.05
  done
  status=$(< "$TERM_DIR/rc")
}

# wait_for_pid: waits until the tool has started; sets TOOL_PID.
wait_for_pid() {
  local deadline=$((SECONDS + TERM_WAIT_SECONDS))
  until [[ -s "$TERM_DIR/pid" ]]; do
    if ((SECONDS > deadline)); then
      echo "waited ${TERM_WAIT_SECONDS}s for git-cmt to start"
      return 1
    fi
    sleep 0.05
  done
  TOOL_PID=$(< "$TERM_DIR/pid")
}

# expect_exit N: the tool ended with status N, and left the terminal in the
# mode it found it in.
expect_exit() {
  wait_for_exit
  if [[ "$status" != "$1" ]]; then
    echo "exit status $status, expected $1; the pane shows:"
    screen_all | cat -A
    return 1
  fi
  expect_mode_kept
}

# expect_mode_kept: stty -g printed the same before the tool and after it.
expect_mode_kept() {
  if ! cmp -s "$TERM_DIR/before" "$TERM_DIR/after"; then
    echo "terminal mode changed:"
    echo "before: $(< "$TERM_DIR/before")"
    echo "after:  $(< "$TERM_DIR/after")"
    return 1
  fi
}

# expect_commit MESSAGE: the last commit's message is MESSAGE, byte for byte
# (git keeps it with a line feed at its end; %B adds another).
expect_commit() {
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" "$1"$'\n\n'
}

# expect_no_commit: the repository still has no commit.
expect_no_commit() {
  if git rev-parse -q --verify HEAD > /dev/null; then
    echo "a commit was made:"
    git log -1 --format=%B | cat -A
    return 1
  fi
}

# answer QUESTION TOKEN...: waits for QUESTION, then presses the tokens (see
# press) and Enter. The question's closing space is not waited for: a
# terminal keeps no space in the last column of a row.
answer() {
  wait_for_screen "${1% }"
  shift
  press "$@" Enter
}

# text_before_cursor: prints what the visible screen shows on the cursor's
# row left of the cursor. Characters outside ASCII count two columns: the
# rows it is used on hold only ASCII and CJK.
text_before_cursor() {
  local x y row
  IFS=, read -r x y < <("${TMUX_CMD[@]}" display -p -t cmt \
    '#{cursor_x},#{cursor_y}')
  row=$(screen | sed -n "$((y + 1))p")
  local LC_ALL=C.UTF-8 i=0 width=0 c
  while ((width < x && i < ${#row})); do
    c=${row:i:1}
    if [[ "$c" == [[:ascii:]] ]]; then
      width=$((width + 1))
    else
      width=$((width + 2))
    fi
    i=$((i + 1))
  done
  printf '%s' "${row:0:i}"
}

# wait_until COMMAND...: runs COMMAND every 50 ms until it succeeds; after
# TERM_WAIT_SECONDS runs it once more with its output shown, and fails.
wait_until() {
  local deadline=$((SECONDS + TERM_WAIT_SECONDS))
  until "$@" > /dev/null 2>&1; do
    if ((SECONDS > deadline)); then
      echo "waited ${TERM_WAIT_SECONDS}s for: $*"
      "$@" || true
      echo "the screen:"
      screen | cat -A
      return 1
    fi
    sleep 0.05
  done
}
