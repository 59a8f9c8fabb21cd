#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of git-cmt: the built tool ($GIT_CMT) run as a user runs
# it, with its answers on standard input, against real git, and against a
# recording stand-in (fake-git) where real git cannot show a fault.

load helpers

# A hang guard only; no test comes near it.
: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
}

# Every test, whatever way it ends, must leave no message file behind.
teardown() {
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# --- Real git --------------------------------------------------------------

# bats test_tags=ordinary
@test "commits all six answers with git and prints the dialogue, then git's output" {
  run_cmt "$ALL_ANSWERS"
  expect_status 0

  # git keeps the message with one line feed at its end; %B adds another.
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" "$ALL_MESSAGE"$'\n\n'
  [[ $(git rev-list --count HEAD) == 1 ]]

  local short
  short=$(git rev-parse --short HEAD)
  expect_bytes "$OUT" "${DIALOGUE}[master (root-commit) $short] feat(ui): add the list view
 Author: A U Thor <author@example.com>
 1 file changed, 1 insertion(+)
 create mode 100644 a.txt
"
  expect_bytes "$ERR" ""
}

@test "through a pipe the dialogue's bytes stay the same when the staged paths' history has a scope to propose, and git runs only for the commit" {
  git commit -q -m 'feat(core): a'
  echo 'second line' >> a.txt
  git add a.txt
  use_fake_git
  export FAKE_GIT_DO='printf "%s\n" "$*" >> "$FAKE_GIT_LOG.all"; echo "fake git ran"'
  run_cmt_pipe "$ALL_ANSWERS"
  expect_status 0
  expect_bytes "$OUT" "${DIALOGUE}fake git ran
"
  expect_bytes "$ERR" ""
  [[ $(wc -l < "$FAKE_GIT_LOG.all") == 1 ]]
  [[ $(< "$FAKE_GIT_LOG.all") == "commit -F "* ]]
}

# bats test_tags=ordinary
@test "CRLF line ends and Unicode spaces around answers are trimmed, inner spaces kept" {
  run_cmt $'1\r\n'"$IDEO ui$IDEO"$'\r\n'$'keep  two  spaces \r\n\tbody  with'"$IDEO"$'gap\r\n \r\n\r\n'
  expect_status 0
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" \
    "feat(ui): keep  two  spaces"$'\n\n'"body  with${IDEO}gap"$'\n\n'
  split_output
}

# bats test_tags=ordinary
@test "answers sent ahead in one write, or in pieces that split lines, are all used" {
  run_cmt_pipe $'3\nreadme\nfix the links\n\n\n\n'
  expect_status 0
  [[ $(git log -1 --format=%s) == 'docs(readme): fix the links' ]]
  split_output

  echo 'second line' >> a.txt
  git add a.txt
  pieces() {
    printf '2\nco'
    sleep 0.2
    printf 're\nfix the'
    sleep 0.2
    printf ' crash\n'
    sleep 0.2
    printf '\n\n#7\n'
  }
  status=0
  pieces | "$GIT_CMT" > "$OUT" 2> "$ERR" || status=$?
  expect_status 0
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" $'fix(core): fix the crash\n\nCloses fix #7\n\n'
  [[ $(git rev-list --count HEAD) == 2 ]]
}

# bats test_tags=ordinary
@test "-amend replaces the last commit and its message" {
  git commit -q -m 'first'
  echo 'second line' >> a.txt
  git commit -q -a -m 'second'
  local parent
  parent=$(git rev-parse HEAD~1)
  echo 'third line' >> a.txt
  git add a.txt

  run_cmt $'fix\ncore\nreplace the second commit\n\n\n\n' -amend
  expect_status 0
  [[ $(git rev-list --count HEAD) == 2 ]]
  [[ $(git rev-parse HEAD~1) == "$parent" ]]
  git log -1 --format=%B > "$BATS_TEST_TMPDIR/log"
  expect_bytes "$BATS_TEST_TMPDIR/log" $'fix(core): replace the second commit\n\n'
  [[ $(git show HEAD:a.txt) == $'first line\nsecond line\nthird line' ]]
  split_output
  [[ $(head -n 1 "$REST") == "[master $(git rev-parse --short HEAD)] fix(core): replace the second commit" ]]
}

# bats test_tags=ordinary
@test "-S makes a commit git verifies as signed" {
  setup_signing

  run_cmt $'1\nsign\nsigned change\n\n\n\n' -S
  expect_status 0
  [[ $(git log -1 --format=%G?) == G ]]
  git verify-commit HEAD

  # Without -S the same set-up makes an unsigned commit.
  echo 'second line' >> a.txt
  git add a.txt
  run_cmt $'1\nsign\nunsigned change\n\n\n\n'
  expect_status 0
  [[ $(git log -1 --format=%G?) == N ]]
}

# bats test_tags=ordinary
@test "nothing to commit: git's trimmed output and its exit status" {
  git commit -q -m 'first'
  # What git itself says when asked for the same commit.
  printf 'x(y): z\n\n' > "$BATS_TEST_TMPDIR/message"
  local said git_status=0
  said=$(git commit -F "$BATS_TEST_TMPDIR/message" < /dev/null 2>&1) || git_status=$?
  [[ $git_status == 1 ]]
  [[ $said == *'nothing to commit'* ]]

  run_cmt $'1\nui\nnothing\n\n\n\n'
  expect_status 1
  expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
  expect_bytes "$ERR" "$KEPT_NOTICE"
  [[ $(git rev-list --count HEAD) == 1 ]]
}

# bats test_tags=ordinary
@test "outside any repository: git's message and status 128" {
  mkdir "$BATS_TEST_TMPDIR/plain"
  cd "$BATS_TEST_TMPDIR/plain"
  printf 'x(y): z\n\n' > "$BATS_TEST_TMPDIR/message"
  local said git_status=0
  said=$(git commit -F "$BATS_TEST_TMPDIR/message" < /dev/null 2>&1) || git_status=$?
  [[ $git_status == 128 ]]

  run_cmt $'1\nui\nnowhere\n\n\n\n'
  expect_status 128
  expect_bytes "$OUT" "$DIALOGUE$said"$'\n'
  grep -q 'not a git repository' "$OUT"
}

# --- Looking git up in PATH --------------------------------------------------

# bats test_tags=ordinary
@test "git not found in PATH: one failure line, status 1, all answers still asked for" {
  mkdir -p "$BATS_TEST_TMPDIR/empty-bin" "$BATS_TEST_TMPDIR/dir-bin/git" "$BATS_TEST_TMPDIR/noexec-bin"
  printf '#!/bin/sh\nexit 0\n' > "$BATS_TEST_TMPDIR/noexec-bin/git"
  chmod 644 "$BATS_TEST_TMPDIR/noexec-bin/git"

  local -a settings=(
    "PATH=$BATS_TEST_TMPDIR/empty-bin"
    "-u PATH"
    "PATH="
    "PATH=/nonexistent"
    "PATH=$BATS_TEST_TMPDIR/dir-bin"
    "PATH=$BATS_TEST_TMPDIR/noexec-bin"
    "PATH=$BATS_TEST_TMPDIR/dir-bin:$BATS_TEST_TMPDIR/noexec-bin"
  )
  local setting
  for setting in "${settings[@]}"; do
    echo "case: $setting"
    read -ra CMT_ENV <<< "$setting"
    run_cmt "$ALL_ANSWERS"
    expect_status 1
    expect_bytes "$OUT" "$DIALOGUE$NOT_FOUND"$'\n'
    expect_bytes "$ERR" ""
  done
  [[ -z $(git rev-parse -q --verify HEAD) ]]
}

# bats test_tags=ordinary
@test "git found through a relative PATH entry is not run" {
  local marker="$BATS_TEST_TMPDIR/relative-git-ran"
  mkdir bin
  printf '#!/bin/sh\ntouch "%s"\nexec "%s" "$@"\n' "$marker" "$REAL_GIT" > bin/git
  chmod 755 bin/git
  cp bin/git ./git

  local -a paths=(
    "bin"
    "./bin"
    "."
    ":/nonexistent"
    "/nonexistent:"
    "/nonexistent::/nonexistent"
    "bin:${REAL_GIT%/*}"
  )
  local path
  for path in "${paths[@]}"; do
    echo "case: PATH=$path"
    CMT_ENV=("PATH=$path")
    run_cmt "$ALL_ANSWERS"
    expect_status 1
    expect_bytes "$OUT" "$DIALOGUE$RELATIVE"$'\n'
    expect_bytes "$ERR" ""
    [[ ! -e "$marker" ]]
  done
  [[ -z $(git rev-parse -q --verify HEAD) ]]
}

# bats test_tags=ordinary
@test "git is run from the first absolute PATH entry that has an executable git" {
  local marker="$BATS_TEST_TMPDIR/relative-git-ran"
  mkdir -p bin no-git "$BATS_TEST_TMPDIR/dir-bin/git" "$BATS_TEST_TMPDIR/noexec-bin"
  printf '#!/bin/sh\ntouch "%s"\nexec "%s" "$@"\n' "$marker" "$REAL_GIT" > bin/git
  chmod 755 bin/git
  printf '#!/bin/sh\nexit 0\n' > "$BATS_TEST_TMPDIR/noexec-bin/git"
  chmod 644 "$BATS_TEST_TMPDIR/noexec-bin/git"

  local -a paths=(
    "${REAL_GIT%/*}:bin"
    "no-git:${REAL_GIT%/*}"
    "$BATS_TEST_TMPDIR/noexec-bin:$BATS_TEST_TMPDIR/dir-bin:${REAL_GIT%/*}"
  )
  local i
  for i in "${!paths[@]}"; do
    echo "case: PATH=${paths[i]}"
    echo "change $i" >> a.txt
    git add a.txt
    CMT_ENV=("PATH=${paths[i]}")
    run_cmt $'1\npath\ncommit '"$i"$'\n\n\n\n'
    expect_status 0
    [[ $(git log -1 --format=%s) == "feat(path): commit $i" ]]
    [[ ! -e "$marker" ]]
  done
}

# --- How git is run (fake git) -----------------------------------------------

# bats test_tags=ordinary
@test "git gets commit, --amend, -S, -F, the message path and what follows the options, in that order, whatever the option order" {
  use_fake_git
  local -a cases=(
    "|"
    "-amend|--amend"
    "-S|-S"
    "-S -amend|--amend -S"
    "--S --amend|--amend -S"
    "-amend=true -S=1|--amend -S"
    "--amend=T --S=True|--amend -S"
    "-amend=TRUE -S=t|--amend -S"
    "-amend -amend=false|"
    "-amend=0 -S=F --S=FALSE -amend=False -S=f|"
    "-author=false -amend|--amend"
    "-amend -- -S|--amend|-S"
    "-amend word -S|--amend|word -S"
    "-S - -amend|-S|- -amend"
    "-- --||--"
    "-retry=false -S -- -a --no-verify src/a.c|-S|-a --no-verify src/a.c"
  )
  local case path
  local -a args flags after
  for case in "${cases[@]}"; do
    echo "case: $case"
    IFS='|' read -r case_args case_flags case_after <<< "$case"
    read -ra args <<< "$case_args"
    read -ra flags <<< "$case_flags"
    read -ra after <<< "$case_after"
    run_cmt "$ALL_ANSWERS" "${args[@]}"
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    path=$(cat "$FAKE_GIT_LOG/path")
    expect_bytes "$FAKE_GIT_LOG/argv" "$(printf '%s\n' commit "${flags[@]}" -F "$path" "${after[@]}")"$'\n'
    expect_message "$ALL_MESSAGE"
  done
}

# bats test_tags=ordinary
@test "the message file: new in TMPDIR, mode 600 whatever the umask, gone after git; git's stdin is /dev/null" {
  use_fake_git
  CMT_ENV+=(FAKE_GIT_PROBE=passed-on)
  local mask path number
  for mask in 000 022 077; do
    echo "case: umask $mask"
    umask "$mask"
    run_cmt "$ALL_ANSWERS"
    expect_status 0
    path=$(cat "$FAKE_GIT_LOG/path")
    [[ "$path" =~ ^"$TMPDIR"/git_commit_([0-9]{1,10})$ ]]
    number=${BASH_REMATCH[1]}
    (( 10#$number <= 4294967295 ))
    [[ ! -e "$path" ]]
    [[ $(cat "$FAKE_GIT_LOG/mode") == 600 ]]
    [[ $(cat "$FAKE_GIT_LOG/stdin") == /dev/null ]]
    [[ $(cat "$FAKE_GIT_LOG/cwd") == "$REPO" ]]
    [[ $(cat "$FAKE_GIT_LOG/probe") == passed-on ]]
    expect_message "$ALL_MESSAGE"
  done
}

# bats test_tags=ordinary
@test "with TMPDIR empty or unset the message file goes to /tmp and is removed" {
  use_fake_git
  local setting path
  for setting in "TMPDIR=" "-u TMPDIR"; do
    echo "case: $setting"
    local -a extra
    read -ra extra <<< "$setting"
    CMT_ENV=("${extra[@]}" "PATH=$FAKE_BIN:$PATH")
    run_cmt "$ALL_ANSWERS"
    expect_status 0
    path=$(cat "$FAKE_GIT_LOG/path")
    [[ "$path" =~ ^/tmp/git_commit_[0-9]+$ ]]
    [[ ! -e "$path" ]]
    expect_message "$ALL_MESSAGE"
  done
}

@test "a TMPDIR that does not exist: one failure line, status 1, git not run" {
  use_fake_git
  CMT_ENV+=("TMPDIR=$BATS_TEST_TMPDIR/missing")
  run_cmt "$ALL_ANSWERS"
  expect_status 1
  split_output
  [[ $(wc -l < "$REST") == 1 ]]
  grep -qF "$BATS_TEST_TMPDIR/missing/git_commit_" "$REST"
  expect_bytes "$ERR" ""
  expect_git_not_run
}

@test "git killed by a signal: a failure line naming the signal, status 1, no file left" {
  use_fake_git
  local -a signals=(SEGV:11 KILL:9 ABRT:6 TERM:15)
  local pair
  for pair in "${signals[@]}"; do
    echo "case: SIG${pair%:*}"
    export FAKE_GIT_DO="ulimit -c 0; kill -${pair%:*} \$\$"
    run_cmt "$ALL_ANSWERS"
    expect_status 1
    split_output
    [[ $(wc -l < "$REST") == 1 && $(tail -c 1 "$REST" | od -An -tx1) == ' 0a' ]]
    [[ $(cat "$REST") =~ ^"run: \"$FAKE_BIN/git\": killed by signal ${pair#*:} ("[^\)]+")"$ ]]
    [[ ! -e $(cat "$FAKE_GIT_LOG/path") ]]
    expect_message "$ALL_MESSAGE"
  done
}

# bats test_tags=ordinary
@test "git's status is passed on, with its stdout and stderr in order and trimmed" {
  use_fake_git
  local -a actions=(
    $'printf "\\n \\t out1\\n"; printf "err1\\n" >&2; printf "out2 \\t\\n\\n\\n"; exit 3'
    'exit 0'
    'echo "fatal: broken" >&2; exit 128'
    'echo "  indented"; echo " end  "; exit 255'
  )
  local -a outputs=($'out1\nerr1\nout2\n' $'\n' $'fatal: broken\n' $'indented\n end\n')
  local -a statuses=(3 0 128 255)
  local i
  for i in "${!actions[@]}"; do
    echo "case: ${actions[i]}"
    export FAKE_GIT_DO=${actions[i]}
    run_cmt "$ALL_ANSWERS"
    expect_status "${statuses[i]}"
    expect_bytes "$OUT" "$DIALOGUE${outputs[i]}"
    if [[ ${statuses[i]} == 0 ]]; then
      expect_bytes "$ERR" ""
    else
      expect_bytes "$ERR" "$KEPT_NOTICE"
    fi
  done
}

# bats test_tags=ordinary
@test "git output larger than a pipe holds is printed whole" {
  use_fake_git
  export FAKE_GIT_DO='head -c 300000 /dev/zero | tr "\0" x; echo; exit 0'
  run_cmt "$ALL_ANSWERS"
  expect_status 0
  split_output
  head -c 300000 /dev/zero | tr '\0' x > "$BATS_TEST_TMPDIR/big"
  echo >> "$BATS_TEST_TMPDIR/big"
  cmp "$BATS_TEST_TMPDIR/big" "$REST"
}

# --- The message and the dialogue (fake git) ---------------------------------

# bats test_tags=ordinary
@test "the message holds the optional parts only when answered" {
  use_fake_git
  local -a bodies=("" "a body" "" "" "a body" "a body" " $IDEO")
  local -a notes=("" "" "a note" "" "" "a note" $'\t')
  local -a closes=("" "" "" "#1" "#1, #2" "#3" "$IDEO ")
  local -a messages=(
    $'feat(ui): s\n\n'
    $'feat(ui): s\n\na body\n\n'
    $'feat(ui): s\n\nBREAKING CHANGE: a note\n\n'
    $'feat(ui): s\n\nCloses fix #1'
    $'feat(ui): s\n\na body\n\nCloses fix #1, #2'
    $'feat(ui): s\n\na body\n\nBREAKING CHANGE: a note\n\nCloses fix #3'
    $'feat(ui): s\n\n'
  )
  local i
  for i in "${!messages[@]}"; do
    echo "case: body '${bodies[i]}', note '${notes[i]}', closes '${closes[i]}'"
    run_cmt $'1\nui\ns\n'"${bodies[i]}"$'\n'"${notes[i]}"$'\n'"${closes[i]}"$'\n'
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    expect_message "${messages[i]}"
  done
}

# bats test_tags=ordinary
@test "a type is chosen by its number or its exact name" {
  use_fake_git
  local -a cases=(
    1:feat 2:fix 3:docs 4:style 5:refactor 6:perf 7:test 8:chore
    +1:feat +8:chore 08:chore +005:refactor 0000000000000000000000001:feat
    feat:feat fix:fix docs:docs style:style refactor:refactor perf:perf
    test:test chore:chore
  )
  local case
  for case in "${cases[@]}"; do
    echo "case: ${case%:*}"
    run_cmt "${case%:*}"$'\nui\ns\n\n\n\n'
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    expect_message "${case#*:}(ui): s"$'\n\n'
  done
  run_cmt "$IDEO"$' 7\t\r\nui\ns\n\n\n\n'
  expect_status 0
  expect_message $'test(ui): s\n\n'
}

# bats test_tags=ordinary
@test "any other type answer brings the list and the question again" {
  use_fake_git
  local -a answers=(
    "" " " "$IDEO" 0 9 10 -1 -0 + - ++1 +-1 " + 1" 1.0 1a 0x1 "1 2" 4294967297
    18446744073709551617 $'\xef\xbc\x91' Feat FIX feat: "[1]" "feat(ui)"
    "feat chore" 新的功能
  )
  set_dialogue 2
  local answer
  for answer in "${answers[@]}"; do
    echo "case: '$answer'"
    run_cmt "$answer"$'\n2\nui\ns\n\n\n\n'
    expect_status 0
    expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
    expect_message $'fix(ui): s\n\n'
  done
}

# bats test_tags=ordinary
@test "scope and subject are asked again until the answer is not blank" {
  use_fake_git
  run_cmt $'1\n\n \t\n'"$IDEO"$'\nui\n\r\ns\n\n\n\n'
  expect_status 0
  set_dialogue 1 4 2
  expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
  expect_message $'feat(ui): s\n\n'
}

# bats test_tags=ordinary
@test "answers are trimmed of Unicode white space only" {
  use_fake_git
  local -a raw=(
    $' \t\v\f ui \r'
    "${IDEO}ui$IDEO"
    $'\xc2\xa0ui\xc2\x85'
    $'\xe2\x80\x83\xe2\x80\xa8ui\xe2\x81\x9f\xe2\x80\xaf'
    $'\xe1\x9a\x80ui\xe2\x80\x8a\xe2\x80\xa9'
    "a  b${IDEO}c"
    $'\xe2\x80\x8bui\xe2\x80\x8b'
    $'ui\xe3\x80'
    $'\xa0ui\x85'
  )
  local -a trimmed=(
    ui ui ui ui ui
    "a  b${IDEO}c"
    $'\xe2\x80\x8bui\xe2\x80\x8b'
    $'ui\xe3\x80'
    $'\xa0ui\x85'
  )
  local i
  for i in "${!raw[@]}"; do
    echo "case: $(printf '%s' "${raw[i]}" | od -An -tx1)"
    run_cmt $'1\n'"${raw[i]}"$'\ns\n'"${raw[i]}"$'\n\n\n'
    expect_status 0
    expect_message "feat(${trimmed[i]}): s"$'\n\n'"${trimmed[i]}"$'\n\n'
  done
}

# bats test_tags=ordinary
@test "answers longer than any buffer are read whole" {
  use_fake_git
  local scope body
  scope=$(head -c 5000 /dev/zero | tr '\0' s)
  body=$(head -c 100000 /dev/zero | tr '\0' b)
  run_cmt $'1\n'"$scope"$'\nlong\n'"$body"$'\n\n\n'
  expect_status 0
  expect_bytes "$OUT" "$DIALOGUE"$'fake git ran\n'
  expect_message "feat($scope): long"$'\n\n'"$body"$'\n\n'
}

# --- End of input (fake git) -------------------------------------------------

# bats test_tags=ordinary
@test "input ending before type, scope or subject: the end line, status 1, git not run" {
  use_fake_git
  local ended="$INPUT_ENDED"$'\n'
  local -a inputs=("" $'1\n' $'1\nui\n' $'nine\n' $'1\n \n' $'1\nui\n\n')
  local -a outputs=(
    "$ASK_TYPE$ended"
    "$ASK_TYPE$ASK_SCOPE$ended"
    "$ASK_TYPE$ASK_SCOPE$ASK_SUBJECT$ended"
    "$ASK_TYPE$ASK_TYPE$ended"
    "$ASK_TYPE$ASK_SCOPE$ASK_SCOPE$ended"
    "$ASK_TYPE$ASK_SCOPE$ASK_SUBJECT$ASK_SUBJECT$ended"
  )
  local i runner
  for i in "${!inputs[@]}"; do
    for runner in run_cmt run_cmt_pipe; do
      echo "case: $runner '${inputs[i]}'"
      "$runner" "${inputs[i]}"
      expect_status 1
      expect_bytes "$OUT" "${outputs[i]}"
      expect_bytes "$ERR" ""
      expect_git_not_run
    done
  done

  echo "case: stdin closed"
  rm -rf "$FAKE_GIT_LOG"
  status=0
  "$ENV" "${CMT_ENV[@]}" "$GIT_CMT" <&- > "$OUT" 2> "$ERR" || status=$?
  expect_status 1
  expect_bytes "$OUT" "${outputs[0]}"
  expect_git_not_run
}

# --- Options -------------------------------------------------------------------

# bats test_tags=ordinary
@test "-h and --help: the usage on stderr, status 0, nothing else done" {
  use_fake_git
  local -a cases=("-h" "--help" "-help" "--h" "-amend -h" "-S=false --help")
  local case
  local -a args
  for case in "${cases[@]}"; do
    echo "case: $case"
    read -ra args <<< "$case"
    run_cmt_keeping_input "${args[@]}"
    expect_status 0
    expect_bytes "$OUT" ""
    expect_bytes "$ERR" "$USAGE"
    expect_bytes "$UNREAD" "$ALL_ANSWERS"
    expect_git_not_run
  done
}

# bats test_tags=ordinary
@test "option errors: the error and the usage on stderr, status 2, nothing else done" {
  use_fake_git
  local -a cases=(
    "-x|flag provided but not defined: -x"
    "--x|flag provided but not defined: -x"
    "-Amend|flag provided but not defined: -Amend"
    "-s|flag provided but not defined: -s"
    "-amend -x|flag provided but not defined: -x"
    "-amend=yes|invalid boolean value \"yes\" for -amend: parse error"
    "--S=2|invalid boolean value \"2\" for -S: parse error"
    "-author=on|invalid boolean value \"on\" for -author: parse error"
    "-S=|invalid boolean value \"\" for -S: parse error"
    "-changelog|flag needs an argument: -changelog"
    "-bump -next-version|不能同时使用 -next-version 和 -bump"
    "-changelog - -retry|不能同时使用 -retry 和 -changelog"
    "-next-version HEAD|-next-version 不接受其他参数: \"HEAD\""
    "-S -bump -- -a|-bump 不接受其他参数: \"-a\""
  )
  local case
  local -a args
  for case in "${cases[@]}"; do
    echo "case: $case"
    read -ra args <<< "${case%%|*}"
    run_cmt_keeping_input "${args[@]}"
    expect_status 2
    expect_bytes "$OUT" ""
    expect_bytes "$ERR" "${case#*|}"$'\n'"$USAGE"
    expect_bytes "$UNREAD" "$ALL_ANSWERS"
    expect_git_not_run
  done
}

# bats test_tags=ordinary
@test "-author prints the six-line notice only: no question, no git, stdin unread" {
  use_fake_git
  local notice=""
  local -a cases=("-author -amend -S" "--author=true" "-S -author")
  local case
  local -a args
  for case in "${cases[@]}"; do
    echo "case: $case"
    read -ra args <<< "$case"
    run_cmt_keeping_input "${args[@]}"
    expect_status 0
    [[ $(wc -l < "$OUT") == 6 ]]
    [[ $(tail -c 1 "$OUT" | od -An -tx1) == ' 0a' ]]
    [[ $(grep -cF "$Q_TYPE" "$OUT") == 0 ]]
    [[ -z "$notice" || $(cat "$OUT") == "$notice" ]]
    notice=$(cat "$OUT")
    expect_bytes "$ERR" ""
    expect_bytes "$UNREAD" "$ALL_ANSWERS"
    expect_git_not_run
  done
}
