#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The fault table: git-cmt driven into its failures end to end, one table of
# cases for each kind of fault. Every case checks the exit status and what
# was printed, that no message file is left behind, and that git, when it
# ran, was given the whole message and never part of it. Faults that
# git_cmt.bats and faults.bats already drive are not repeated here.

load helpers

# A hang guard only.
: "${BATS_TEST_TIMEOUT:=300}"

setup() {
  setup_isolation
  STRACE=$(command -v strace || true)
  LEFT_PIDS=()
}

teardown() {
  local pid
  for pid in "${LEFT_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n "${SHARED_DIR:-}" ]]; then rm -rf "$SHARED_DIR"; fi
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# --- Helpers of this file ------------------------------------------------------

# expect_same_file FILE EXPECTED_FILE: the two files hold the same bytes.
expect_same_file() {
  if ! cmp -s "$2" "$1"; then
    echo "$1 is not as expected (od -c; - expected, + actual):"
    diff -u <(od -c "$2") <(od -c "$1") | head -40 || true
    return 1
  fi
}

# expect_numbered_line HEAD TAIL: after the dialogue, stdout holds exactly
# one line, made of HEAD, a decimal number and TAIL; sets NUMBER to it.
expect_numbered_line() {
  split_output
  local rest
  rest=$(cat "$REST"; echo x)
  rest=${rest%x}
  if [[ $rest != *$'\n' || ${rest%$'\n'} == *$'\n'* ]]; then
    echo "not one line after the dialogue: $rest"
    return 1
  fi
  local line=${rest%$'\n'}
  NUMBER=${line#"$1"}
  NUMBER=${NUMBER%"$2"}
  if [[ $line != "$1"* || $line != *"$2" || ! $NUMBER =~ ^[0-9]{1,10}$ ]]; then
    printf 'line:     %s\nexpected: %s<number>%s\n' "$line" "$1" "$2"
    return 1
  fi
}

# run_cmt_traced [INJECTION]: as run_cmt_on_input, under strace, which
# records the tool's own openat calls (git's are not traced) in $TRACE and,
# given INJECTION (as in "error=EEXIST:when=1..5"), tampers with them. Sets
# TRIES to the number of message-file names the tool tried, and puts them,
# one a line, into $NAMES.
run_cmt_traced() {
  [[ -n "$STRACE" ]] || {
    echo "strace is not installed (tools/install-deps installs it)"
    return 1
  }
  TRACE="$BATS_TEST_TMPDIR/trace"
  NAMES="$BATS_TEST_TMPDIR/names"
  local -a inject=()
  if [[ -n "${1:-}" ]]; then inject=(-e "inject=openat:$1"); fi
  rm -rf "$FAKE_GIT_LOG"
  status=0
  # LeakSanitizer cannot work under ptrace; the other checks still do.
  "$ENV" "${CMT_ENV[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$STRACE" -s 65536 -o "$TRACE" -e trace=openat "${inject[@]}" "$GIT_CMT" \
    < "$IN" > "$OUT" 2> "$ERR" || status=$?
  list_tries
}

# list_tries: puts the paths of the message files tried, as strace shows
# them in $TRACE, into $NAMES, and their number into TRIES. They are what the
# tool opens with O_EXCL, and nothing else is.
list_tries() {
  { grep 'O_CREAT|O_EXCL' "$TRACE" || true; } | cut -d '"' -f 2 > "$NAMES"
  TRIES=$(wc -l < "$NAMES")
}

# find_first_message_open: sets FIRST_OPEN to the number of openat calls the
# tool makes before it tries its first message-file name: none when it is
# linked statically, the dynamic loader's when it is not.
find_first_message_open() {
  printf '%s' "$ALL_ANSWERS" > "$IN"
  local saved=("${CMT_ENV[@]}")
  CMT_ENV+=("TMPDIR=$BATS_TEST_TMPDIR/missing")
  run_cmt_traced
  CMT_ENV=("${saved[@]}")
  FIRST_OPEN=$(awk '/O_CREAT\|O_EXCL/ { print n + 0; exit } /^openat\(/ { n++ }' "$TRACE")
  [[ $TRIES == 1 && -n $FIRST_OPEN ]]
}

# need_mount_namespace: skips the test unless this user may make a mount
# namespace and mount a tmpfs in it.
need_mount_namespace() {
  mkdir -p "$BATS_TEST_TMPDIR/probe-mount"
  unshare -m "$BASH" -c 'mount -t tmpfs tmpfs "$1"' - \
    "$BATS_TEST_TMPDIR/probe-mount" 2> /dev/null ||
    skip "unshare -m and mount -t tmpfs are not permitted here"
}

# run_cmt_on_tmpfs OPTIONS: as run_cmt_traced, with TMPDIR a tmpfs ($MNT)
# mounted with OPTIONS in a mount namespace of its own. Puts what is left in
# the tmpfs when the tool has ended into $LEFT.
run_cmt_on_tmpfs() {
  MNT="$BATS_TEST_TMPDIR/mnt"
  LEFT="$BATS_TEST_TMPDIR/left"
  TRACE="$BATS_TEST_TMPDIR/trace"
  NAMES="$BATS_TEST_TMPDIR/names"
  mkdir -p "$MNT"
  rm -rf "$FAKE_GIT_LOG"
  status=0
  unshare -m "$BASH" -c '
    mount -t tmpfs -o "$1" tmpfs "$2" || exit 200
    mnt=$2 left=$3
    shift 3
    status=0
    "$@" || status=$?
    ls -A "$mnt" > "$left"
    exit "$status"' - "$1" "$MNT" "$LEFT" \
    "$ENV" "${CMT_ENV[@]}" "TMPDIR=$MNT" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$STRACE" -s 65536 -o "$TRACE" -e trace=openat "$GIT_CMT" \
    < "$IN" > "$OUT" 2> "$ERR" || status=$?
  list_tries
}

# --- git that cannot be run --------------------------------------------------

# Not under valgrind, which runs posix_spawn's child as a copy of the
# process and so cannot tell the tool that the exec failed.
@test "a git that cannot be executed: the path and the reason, status 1, no file left" {
  local bin="$BATS_TEST_TMPDIR/bad-bin"
  mkdir -p "$bin"
  # How the file is made | why it cannot run.
  local -a cases=(
    "printf '\\x01\\x02 no header at all\\n'|Exec format error"
    ": |Exec format error"
    "printf 'echo no shebang\\n'|Exec format error"
    "printf '\\x7fELF\\x02\\x01\\x01'|Exec format error"
    "printf '#!/nonexistent/sh\\n'|No such file or directory"
  )
  local case
  for case in "${cases[@]}"; do
    echo "case: ${case%%|*}"
    eval "${case%%|*}" > "$bin/git"
    chmod 755 "$bin/git"
    CMT_ENV=("PATH=$bin:$PATH")
    run_cmt "$ALL_ANSWERS"
    expect_status 1
    expect_bytes "$OUT" "${DIALOGUE}exec: \"$bin/git\": ${case#*|}"$'\n'
    expect_bytes "$ERR" ""
  done
}

# --- git refuses (real git) ----------------------------------------------------

@test "a hook or the signing program refuses: git's trimmed output and git's status" {
  # Shell code that copies the file git was given after -F (the last
  # argument of the copying program's parent, git) to $seen.
  local seen="$BATS_TEST_TMPDIR/seen"
  local copy='tr "\0" "\n" < /proc/$PPID/cmdline | tail -n 1 | {
    read -r path; cp "$path" "'"$seen"'"; }'
  local signer="$BATS_TEST_TMPDIR/signer"
  printf '#!/bin/sh\n%s\necho "signer: no key today" >&2\nexit 1\n' \
    "$copy" > "$signer"
  chmod 755 "$signer"
  # Set-up | option. Each set-up refuses the commit and, while git runs,
  # copies the message file it was given.
  local -a cases=(
    "hook pre-commit 'echo \"pre-commit: tests fail\" >&2; exit 1'|"
    "hook commit-msg 'echo \"commit-msg: no ticket\"; exit 3'|"
    "git config gpg.format ssh; git config gpg.ssh.program '$signer';
     git config user.signingkey '$BATS_TEST_TMPDIR/key'|-S"
  )
  hook() {
    printf '#!/bin/sh\n%s\n%s\n' "$copy" "$2" > ".git/hooks/$1"
    chmod 755 ".git/hooks/$1"
  }
  printf '%s\n' "$ALL_MESSAGE" > "$BATS_TEST_TMPDIR/message"
  local case said git_status
  local -a option
  for case in "${cases[@]}"; do
    echo "case: $case"
    rm -rf .git/hooks/* "$seen"
    git config --unset-all gpg.format || true
    eval "${case%|*}"
    read -ra option <<< "${case##*|}"
    # What git itself says and how it ends, given the same message.
    git_status=0
    said=$(git commit "${option[@]}" -F "$BATS_TEST_TMPDIR/message" < /dev/null 2>&1) ||
      git_status=$?
    [[ $git_status != 0 && -n $said ]]
    rm "$seen"

    run_cmt "$ALL_ANSWERS" "${option[@]}"
    expect_status "$git_status"
    expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
    expect_bytes "$ERR" "$KEPT_NOTICE"
    [[ -z $(git rev-parse -q --verify HEAD) ]]
    # The refusing program found the whole message in the file.
    expect_bytes "$seen" "$ALL_MESSAGE"
  done
}

@test "a hook leaves a process holding git's output open: the tool returns with what git printed" {
  # A hang guard, not a timing check: the hook's sleep holds the pipe for
  # 60 s, and the tool must be done long before the 30 s limit.
  local left="$BATS_TEST_TMPDIR/left-pid"
  printf '#!/bin/sh\nsleep 60 &\necho $! > "%s"\necho "post-commit: done"\n' \
    "$left" > .git/hooks/post-commit
  chmod 755 .git/hooks/post-commit
  printf '%s' "$ALL_ANSWERS" > "$IN"
  status=0
  timeout 30 "$GIT_CMT" < "$IN" > "$OUT" 2> "$ERR" || status=$?
  LEFT_PIDS+=("$(cat "$left")")
  expect_status 0
  split_output
  grep -qx 'post-commit: done' "$REST"
  grep -qF "[master (root-commit) $(git rev-parse --short HEAD)] feat(ui): add the list view" "$REST"
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" "$ALL_MESSAGE"$'\n\n'
  # The sleep still runs: the tool did not wait for it.
  kill -0 "$(cat "$left")"
}

# --- Where the message file goes ---------------------------------------------

@test "a TMPDIR where no file can be made: the open failure after one try, status 1, git not run" {
  use_fake_git
  printf 'not a directory\n' > "$BATS_TEST_TMPDIR/a-file"
  local long_name long_path
  long_name=$(printf 'n%.0s' {1..300})
  long_path="$BATS_TEST_TMPDIR/tmp"$(printf '/d%.0s' {1..2100})
  # TMPDIR | the reason.
  local -a cases=(
    "$BATS_TEST_TMPDIR/missing|No such file or directory"
    "$BATS_TEST_TMPDIR/a-file|Not a directory"
    "$BATS_TEST_TMPDIR/a-file/below|Not a directory"
    "$BATS_TEST_TMPDIR/$long_name|File name too long"
    "$long_path|File name too long"
  )
  printf '%s' "$ALL_ANSWERS" > "$IN"
  local case dir
  for case in "${cases[@]}"; do
    dir=${case%|*}
    echo "case: TMPDIR=${dir:0:100}"
    CMT_ENV=("PATH=$FAKE_BIN:$PATH" "TMPDIR=$dir")
    run_cmt_traced
    expect_status 1
    expect_numbered_line "open: \"$dir/git_commit_" "\": ${case##*|}"
    [[ $TRIES == 1 ]]
    expect_bytes "$ERR" ""
    expect_git_not_run
  done
}

@test "a TMPDIR on a read-only or full file system: the failure line, no file left, git not run" {
  need_mount_namespace
  use_fake_git
  local body
  body=$(head -c 10000 /dev/zero | tr '\0' b)
  # A message larger than the 4 KiB file system fills it, then the write
  # fails.
  local -a options=(ro size=4k)
  local -a inputs=("$ALL_ANSWERS" "1"$'\n'"ui"$'\n'"s"$'\n'"$body"$'\n\n\n')
  local -a operations=(open write)
  local -a reasons=("Read-only file system" "No space left on device")
  local i
  for i in "${!options[@]}"; do
    echo "case: mount -o ${options[i]}"
    printf '%s' "${inputs[i]}" > "$IN"
    run_cmt_on_tmpfs "${options[i]}"
    expect_status 1
    expect_numbered_line "${operations[i]}: \"$MNT/git_commit_" "\": ${reasons[i]}"
    [[ $TRIES == 1 ]]
    expect_bytes "$ERR" ""
    expect_bytes "$LEFT" ""
    expect_git_not_run
  done
}

@test "a message write cut short by the file-size limit: the failure line, the part written removed" {
  use_fake_git
  local body
  body=$(head -c 10000 /dev/zero | tr '\0' b)
  printf '1\nui\ns\n%s\n\n\n' "$body" > "$IN"
  # A limit of 4 KiB: the first write gets part of the message in, the next
  # one fails. SIGXFSZ is at its default: the tool must not die of it.
  # Its output goes through a pipe, which the limit does not reach.
  status=0
  bash -c 'trap - XFSZ; ulimit -f 4; exec "$@"' - "$ENV" "${CMT_ENV[@]}" \
    "$GIT_CMT" < "$IN" 2>&1 | cat > "$OUT" || true
  status=${PIPESTATUS[0]}
  expect_status 1
  expect_numbered_line "write: \"$TMPDIR/git_commit_" '": File too large'
  expect_git_not_run
}

# bats test_tags=ordinary
@test "TMPDIR with a trailing slash, relative, or with odd bytes: git gets dir/name as one argument" {
  use_fake_git
  local odd=$'with space\t\xff\xfe\xc3'
  # TMPDIR (relative ones from the work tree, where git runs) | the
  # message-file path without its number.
  local -a cases=(
    "$BATS_TEST_TMPDIR/slash/|$BATS_TEST_TMPDIR/slash/git_commit_"
    "$BATS_TEST_TMPDIR/slashes//|$BATS_TEST_TMPDIR/slashes//git_commit_"
    "rel|rel/git_commit_"
    "./rel/sub/|./rel/sub/git_commit_"
    ".|./git_commit_"
    "$BATS_TEST_TMPDIR/$odd|$BATS_TEST_TMPDIR/$odd/git_commit_"
    "$odd/"$'new\nline'"|$odd/"$'new\nline'"/git_commit_"
  )
  local case dir prefix path
  for case in "${cases[@]}"; do
    dir=${case%|*}
    prefix=${case##*|}
    echo "case: TMPDIR=$(printf '%q' "$dir")"
    mkdir -p "$dir"
    CMT_ENV=("PATH=$FAKE_BIN:$PATH" "TMPDIR=$dir")
    run_cmt "$ALL_ANSWERS"
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    path=$(cat "$FAKE_GIT_LOG/path")
    [[ $path == "$prefix"* && ${path#"$prefix"} =~ ^[0-9]{1,10}$ ]]
    expect_bytes "$FAKE_GIT_LOG/argv" "$(printf '%s\n' commit -F "$path")"$'\n'
    [[ $(cat "$FAKE_GIT_LOG/cwd") == "$REPO" ]]
    # git read the whole message through that path, from its own directory.
    expect_message "$ALL_MESSAGE"
    expect_no_message_file "$dir"
  done
}

@test "taken message-file names: a new name each try; after 10000 taken names the createtemp failure" {
  use_fake_git
  find_first_message_open
  printf '%s' "$ALL_ANSWERS" > "$IN"
  local first=$((FIRST_OPEN + 1))

  echo "case: 5 names taken"
  run_cmt_traced "error=EEXIST:when=$first..$((first + 4))"
  expect_status 0
  expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
  [[ $TRIES == 6 && $(sort -u "$NAMES" | wc -l) == 6 ]]
  [[ $(tail -n 1 "$NAMES") == "$(cat "$FAKE_GIT_LOG/path")" ]]
  expect_message "$ALL_MESSAGE"

  echo "case: every name taken"
  run_cmt_traced "error=EEXIST:when=$first..$((first + 10000))"
  expect_status 1
  expect_bytes "$OUT" "$DIALOGUE"'createtemp: "'"$TMPDIR"'/git_commit_*": File exists'$'\n'
  [[ $TRIES == 10000 ]]
  # Random numbers: a repeat among 10000 draws is possible, many are not.
  (( $(sort -u "$NAMES" | wc -l) > 9900 ))
  expect_git_not_run
}

@test "a hostile umask: the file is 0600 and a git that is not root reads it" {
  command -v setpriv || skip "setpriv is not installed"
  use_fake_git
  # A place the unprivileged user can reach: the test's own directory is
  # private to root.
  SHARED_DIR=$(mktemp -d /tmp/git-cmt-e2e.XXXXXX)
  chmod 755 "$SHARED_DIR"
  mkdir -p "$SHARED_DIR"/{bin,tmp,log,work,roots-tmp}
  cp "$GIT_CMT" "$SHARED_DIR/git-cmt"
  cp "$FAKE_BIN/git" "$SHARED_DIR/bin/git"
  chown 65534:65534 "$SHARED_DIR"/{tmp,log,work}
  chmod 755 "$SHARED_DIR/roots-tmp"
  printf '%s' "$ALL_ANSWERS" > "$IN"
  # TMPDIR | what follows the dialogue (a failure line without its number).
  local -a cases=(
    "$SHARED_DIR/tmp|fake git ran"
    "$SHARED_DIR/roots-tmp|open: \"$SHARED_DIR/roots-tmp/git_commit_|\": Permission denied"
  )
  local case dir
  for case in "${cases[@]}"; do
    dir=${case%%|*}
    echo "case: TMPDIR=$dir"
    rm -rf "$SHARED_DIR/log"/*
    status=0
    (
      cd "$SHARED_DIR/work" && umask 0777 &&
        exec setpriv --reuid=65534 --regid=65534 --clear-groups "$ENV" \
          "PATH=$SHARED_DIR/bin:$PATH" "TMPDIR=$dir" \
          "FAKE_GIT_LOG=$SHARED_DIR/log" "$SHARED_DIR/git-cmt"
    ) < "$IN" > "$OUT" 2> "$ERR" || status=$?
    expect_bytes "$ERR" ""
    expect_no_message_file "$dir"
    if [[ $case == *"fake git ran" ]]; then
      expect_status 0
      expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
      [[ $(cat "$SHARED_DIR/log/mode") == 600 ]]
      expect_bytes "$SHARED_DIR/log/message" "$ALL_MESSAGE"
    else
      expect_status 1
      local rest=${case#*|}
      expect_numbered_line "${rest%|*}" "${rest#*|}"
      [[ -z $(ls -A "$SHARED_DIR/log") ]]
    fi
  done
}

# --- The state the tool starts in ----------------------------------------------

@test "started with SIGCHLD ignored, signals blocked or SIGPIPE ignored: git's status is seen, git starts clean" {
  use_fake_git
  # What the fake git's shell ignores by itself, started with every signal at
  # its default.
  FAKE_GIT_LOG="$BATS_TEST_TMPDIR/clean" "$ENV" --default-signal "$FAKE_BIN/git" \
    < /dev/null > /dev/null
  local clean_ignored
  clean_ignored=$(grep '^SigIgn:' "$BATS_TEST_TMPDIR/clean/signals")
  export FAKE_GIT_DO='echo "git: refused"; exit 7'
  local -a settings=(
    ""
    "--ignore-signal=CHLD"
    "--ignore-signal=PIPE"
    "--ignore-signal=INT --ignore-signal=QUIT --ignore-signal=PIPE --ignore-signal=HUP"
    "--block-signal=INT --block-signal=TERM --block-signal=HUP --block-signal=CHLD"
    "--ignore-signal"
    "--block-signal"
    "--ignore-signal --block-signal"
  )
  local setting
  local -a extra
  for setting in "${settings[@]}"; do
    echo "case: env $setting"
    read -ra extra <<< "$setting"
    CMT_ENV=("${extra[@]}" "PATH=$FAKE_BIN:$PATH")
    run_cmt "$ALL_ANSWERS"
    expect_status 7
    expect_bytes "$OUT" "$DIALOGUE"$'git: refused\n'
    expect_bytes "$ERR" "$KEPT_NOTICE"
    expect_bytes "$FAKE_GIT_LOG/signals" $'SigBlk:\t0000000000000000\n'"$clean_ignored"$'\n'
    expect_message "$ALL_MESSAGE"
  done
}

# --- Large amounts -------------------------------------------------------------

@test "git printing megabytes on both streams: all of it, in order, with its status" {
  use_fake_git
  # 10 MiB in 64 KiB blocks, taking turns between stdout and stderr, each
  # block ending with its own line so that any loss or reordering shows.
  export FAKE_GIT_DO='for i in $(seq 80); do
      head -c 65536 /dev/zero | tr "\0" o; echo " out $i"
      head -c 65536 /dev/zero | tr "\0" e >&2; echo " err $i" >&2
    done; exit 3'
  bash -c "$FAKE_GIT_DO" > "$BATS_TEST_TMPDIR/want" 2>&1 || true
  run_cmt "$ALL_ANSWERS"
  expect_status 3
  split_output
  expect_same_file "$REST" "$BATS_TEST_TMPDIR/want"
  expect_bytes "$ERR" "$KEPT_NOTICE"
}

@test "a 100 MB answer reaches git whole" {
  use_fake_git
  local size=100000000
  { printf '1\nui\ns\n%s' "$IDEO"
    head -c "$size" /dev/zero | tr '\0' b
    printf ' \r\n\n\n'
  } > "$IN"
  run_cmt_on_input
  expect_status 0
  expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
  [[ $(stat -c %s "$FAKE_GIT_LOG/message") == $((size + 15)) ]]
  local expected actual
  expected=$({ printf 'feat(ui): s\n\n'; head -c "$size" /dev/zero | tr '\0' b
    printf '\n\n'; } | sha256sum)
  actual=$(sha256sum < "$FAKE_GIT_LOG/message")
  [[ $actual == "$expected" ]]
}

# --- What the answers hold ---------------------------------------------------

# bats test_tags=ordinary
@test "input ending after each answer in turn: the end line while one is required, else a commit" {
  use_fake_git
  local ended="$INPUT_ENDED"$'\n'
  # Input | the message, or "-" when the input ended too early.
  local -a cases=(
    $'1|-'
    $'1\nui|-'
    $'1\nui\ns|feat(ui): s\n\n'
    $'1\nui\ns\n|feat(ui): s\n\n'
    $'1\nui\ns\nbody|feat(ui): s\n\nbody\n\n'
    $'1\nui\ns\nbody\n|feat(ui): s\n\nbody\n\n'
    $'1\nui\ns\nbody\nnote|feat(ui): s\n\nbody\n\nBREAKING CHANGE: note\n\n'
    $'1\nui\ns\n\nnote\n|feat(ui): s\n\nBREAKING CHANGE: note\n\n'
    $'1\nui\ns\n\n\n#1|feat(ui): s\n\nCloses fix #1'
    $'1\nui\ns\nbody\nnote\n#1|feat(ui): s\n\nbody\n\nBREAKING CHANGE: note\n\nCloses fix #1'
  )
  local -a early=("$ASK_TYPE$ASK_SCOPE$ended" "$ASK_TYPE$ASK_SCOPE$ASK_SUBJECT$ended")
  local i runner input message
  for i in "${!cases[@]}"; do
    input=${cases[i]%|*}
    message=${cases[i]##*|}
    for runner in run_cmt run_cmt_pipe; do
      echo "case: $runner $(printf '%q' "$input")"
      "$runner" "$input"
      expect_bytes "$ERR" ""
      if [[ $message == - ]]; then
        expect_status 1
        expect_bytes "$OUT" "${early[i]}"
        expect_git_not_run
      else
        expect_status 0
        expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
        expect_message "$message"
      fi
    done
  done
}

# bats test_tags=ordinary
@test "answers with NUL, CR, invalid UTF-8 and Unicode spaces: trimmed at the ends only, bytes passed on unchanged" {
  use_fake_git
  # printf formats: the answer as typed | as trimmed. Each is used as the
  # scope and as the body.
  local -a cases=(
    'a\0b|a\0b'
    '\0ui\0|\0ui\0'
    '\r a\rb \r|a\rb'
    'a\xc2\x85b\xc2\x85|a\xc2\x85b'
    '\xc2\xa0a\xe2\x80\xa8b\xe3\x80\x80|a\xe2\x80\xa8b'
    'ui\xc2|ui\xc2'
    'ui\xe2\xe2\x80\xa8|ui\xe2'
    '\xe3\x80\x80\xe3\x80|\xe3\x80'
    'ui\x80\xc2\xa0|ui\x80'
    '\xf0\xe3\x80\x80|\xf0'
    '\xff\xfe ui\xc0\xa0|\xff\xfe ui\xc0\xa0'
  )
  local case raw trimmed
  for case in "${cases[@]}"; do
    raw=${case%|*}
    trimmed=${case#*|}
    echo "case: $raw"
    # shellcheck disable=SC2059
    { printf '1\n'; printf "$raw"; printf '\ns\n'; printf "$raw"; printf '\n\n\n'; } > "$IN"
    # shellcheck disable=SC2059
    { printf 'feat('; printf "$trimmed"; printf '): s\n\n'; printf "$trimmed"
      printf '\n\n'; } > "$BATS_TEST_TMPDIR/want"
    run_cmt_on_input
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    expect_same_file "$FAKE_GIT_LOG/message" "$BATS_TEST_TMPDIR/want"
  done

  echo "case: a lone lead byte ends the input"
  printf '1\nui\ns\n\n\n#1\xe3' > "$IN"
  printf 'feat(ui): s\n\nCloses fix #1\xe3' > "$BATS_TEST_TMPDIR/want"
  run_cmt_on_input
  expect_status 0
  expect_same_file "$FAKE_GIT_LOG/message" "$BATS_TEST_TMPDIR/want"
}

# bats test_tags=ordinary
@test "a NUL byte in an answer reaches real git, which refuses it: git's output and status" {
  printf 'feat(ui): s\n\na\0b\n\n' > "$BATS_TEST_TMPDIR/message"
  local said git_status=0
  said=$(git commit -F "$BATS_TEST_TMPDIR/message" < /dev/null 2>&1) || git_status=$?
  [[ $git_status != 0 && $said == *NUL* ]]

  printf '1\nui\ns\na\0b\n\n\n' > "$IN"
  run_cmt_on_input
  expect_status "$git_status"
  expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
  expect_bytes "$ERR" "$KEPT_NOTICE"
  [[ -z $(git rev-parse -q --verify HEAD) ]]
}

# --- The argument vector -------------------------------------------------------

# bats test_tags=ordinary
@test "arguments with invalid UTF-8, control bytes or great length: the fixed message, quoted, status 2" {
  use_fake_git
  local name value
  name=$(head -c 131070 /dev/zero | tr '\0' n)
  value=$(head -c 131000 /dev/zero | tr '\0' '\001')
  local escaped
  escaped=$(yes '\x01' | head -n 131000 | tr -d '\n')
  local -a args=(
    -amend=$'\xff'
    -S=$'a"b\\c'
    -S=$'\a\b\f\n\r\t\v'
    -S=$'\x01\x1b\x7f'
    -S=$'\xc2\x85\xc2\xa0\xe2\x80\x8b\xe2\x80\xa8\xe3\x80\x80'
    -S=$'\xf3\xa0\x80\x81\xf0\x9f\x98\x80'
    -S=$'是 x'
    -S=$'\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe4\xb8'
    -amend=$'\xe4\xb8\xad\xff='
    -amend==
    "-S=$value"
    -$'\xff'
    -$'a\tb\x01'=1
    "-$name"
    ---x
    -=x
  )
  local -a lines=(
    'invalid boolean value "\xff" for -amend: parse error'
    'invalid boolean value "a\"b\\c" for -S: parse error'
    'invalid boolean value "\a\b\f\n\r\t\v" for -S: parse error'
    'invalid boolean value "\x01\x1b\x7f" for -S: parse error'
    'invalid boolean value "\u0085\u00a0\u200b\u2028\u3000" for -S: parse error'
    'invalid boolean value "\U000e0001'$'\xf0\x9f\x98\x80''" for -S: parse error'
    'invalid boolean value "是 x" for -S: parse error'
    'invalid boolean value "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe4\xb8" for -S: parse error'
    'invalid boolean value "中\xff=" for -amend: parse error'
    'invalid boolean value "=" for -amend: parse error'
    "invalid boolean value \"$escaped\" for -S: parse error"
    "flag provided but not defined: -"$'\xff'
    "flag provided but not defined: -"$'a\tb\x01'
    "flag provided but not defined: -$name"
    "bad flag syntax: ---x"
    "bad flag syntax: -=x"
  )
  local i
  for i in "${!args[@]}"; do
    echo "case: $(printf '%q' "${args[i]:0:40}")"
    run_cmt_keeping_input -amend "${args[i]}" -S
    expect_status 2
    expect_bytes "$OUT" ""
    expect_bytes "$ERR" "${lines[i]}"$'\n'"$USAGE"
    expect_bytes "$UNREAD" "$ALL_ANSWERS"
    expect_git_not_run
  done
}

# bats test_tags=ordinary
@test "a megabyte of arguments after the options goes to git whole" {
  use_fake_git
  local big
  big=$(head -c 131070 /dev/zero | tr '\0' x)
  local -a rest=()
  local i
  for ((i = 0; i < 8; i++)); do rest+=("-$big"); done
  # The options | git's flags | what goes on before the megabyte.
  local -a cases=("-amend word|--amend|word" "-S --|-S|" "-S -|-S|-")
  local case path
  local -a options flags first
  for case in "${cases[@]}"; do
    echo "case: ${case%%|*} and 1 MiB"
    IFS='|' read -r case_options case_flags case_first <<< "$case"
    read -ra options <<< "$case_options"
    read -ra flags <<< "$case_flags"
    read -ra first <<< "$case_first"
    run_cmt "$ALL_ANSWERS" "${options[@]}" "${rest[@]}"
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    path=$(cat "$FAKE_GIT_LOG/path")
    expect_bytes "$FAKE_GIT_LOG/argv" "$(printf '%s\n' commit "${flags[@]}" -F "$path" "${first[@]}" "${rest[@]}")"$'\n'
    expect_message "$ALL_MESSAGE"
  done
}

# --- Keeping a refused message -------------------------------------------------

# expect_not_kept REASON: stderr holds the line that the message could not be
# kept for REASON, then the whole message.
expect_not_kept() {
  expect_bytes "$ERR" "未能保存提交信息（$1），提交信息如下："$'\n'"$ALL_MESSAGE"$'\n'
}

@test "a refused message on a read-only or full git directory, or the tool killed while keeping it: shown whole on stderr, never a torn file" {
  need_mount_namespace
  MNT="$BATS_TEST_TMPDIR/mnt"
  LEFT="$BATS_TEST_TMPDIR/left"
  mkdir -p "$MNT"
  printf '%s' "$ALL_ANSWERS" > "$IN"
  # The git directory, copied to a tmpfs made read-only or filled up: git
  # refuses by itself, then the message cannot be kept there.
  # How the tmpfs is spoilt | what git says | why the message is not kept.
  local -a cases=(
    "mount -o remount,ro|fatal: Unable to create '$MNT/index.lock': Read-only file system|open: \"$MNT/CMT_EDITMSG\": Read-only file system"
    "head -c 2m /dev/zero > $MNT/filler|fatal: unable to write loose object file: No space left on device|write: \"$MNT/CMT_EDITMSG\": No space left on device"
  )
  local case spoil said reason
  for case in "${cases[@]}"; do
    IFS='|' read -r spoil said reason <<< "$case"
    echo "case: $spoil"
    status=0
    unshare -m "$BASH" -c '
      mount -t tmpfs -o size=1m tmpfs "$1" || exit 200
      cp -R .git/. "$1"
      eval "$2 \"\$1\"" 2> /dev/null
      status=0
      GIT_DIR=$1 GIT_WORK_TREE=$PWD "$3" || status=$?
      ls -A "$1" > "$4"
      exit "$status"' - "$MNT" "$spoil" "$GIT_CMT" "$LEFT" \
      < "$IN" > "$OUT" 2> "$ERR" || status=$?
    expect_status 128
    expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
    expect_not_kept "$reason"
    ! grep CMT_EDITMSG "$LEFT"
  done

  echo "case: killed between writing the new file and renaming it"
  [[ -n "$STRACE" ]] || skip "strace is not installed"
  printf '#!/bin/sh\nexit 1\n' > .git/hooks/pre-commit
  chmod 755 .git/hooks/pre-commit
  local old=$'fix(old): kept before\n\n'
  printf '%s' "$old" > .git/CMT_EDITMSG
  status=0
  "$STRACE" -D -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=1 \
    "$GIT_CMT" < "$IN" > "$OUT" 2> "$ERR" || status=$?
  expect_status 137
  expect_bytes "$ERR" ""
  # The kept file is the old one, whole, and -retry commits it.
  expect_bytes .git/CMT_EDITMSG "$old"
  rm .git/hooks/pre-commit
  run_cmt "" -retry
  expect_status 0
  expect_bytes <(git log -1 --format=%B) "$old"
}
