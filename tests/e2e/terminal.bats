#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# git-cmt on a real terminal: tmux runs it in a pane and the keys are typed
# as a person types them, each answer once the screen shows its question.
# Every test checks the exit status, that the terminal is left in the mode it
# was found in, the commit's bytes where one is made, and that no message
# file is left behind.

# Keys are given to press as words such as =text, which are no assignments;
# CMT_ENV is read by the helpers; quoted text is code for other shells.
# shellcheck disable=SC2283,SC2034,SC2016,SC1003

load helpers
load terminal_helpers

# A hang guard only.
: "${BATS_TEST_TIMEOUT:=300}"

setup() {
  setup_isolation
  TMUX_CMD=()
}

teardown() {
  term_stop
  if [[ "${TMPDIR:-}" == "$BATS_TEST_TMPDIR/tmp" ]]; then
    expect_no_message_file
  fi
}

# --- Helpers of this file ----------------------------------------------------

# stage_change: stages one more change, for one more commit: a new file,
# which no commit touched before, so that no scope is proposed for it.
stage_change() {
  CHANGES=$((${CHANGES:-0} + 1))
  echo "change $CHANGES" > "change-$CHANGES.txt"
  git add "change-$CHANGES.txt"
}

# stage_in FILE: stages one more change to FILE.
stage_in() {
  echo "change $RANDOM" >> "$1"
  git add "$1"
}

# message_of SCOPE SUBJECT BODY BREAKING CLOSES: prints the message of a feat
# commit with these answers, an empty one being left out.
message_of() {
  local message="feat($1): $2"
  [[ -n "$3" ]] && message+=$'\n\n'"$3"
  [[ -n "$4" ]] && message+=$'\n\nBREAKING CHANGE: '"$4"
  [[ -n "$5" ]] && message+=$'\n\nCloses fix '"$5"
  printf '%s' "$message"
}

# edit_table: runs the table ROW_KEYS / ROW_WANT: each row's keys (tokens as
# press takes them, split at spaces) answer one question and must give the
# answer ROW_WANT. Type 1 is chosen; the rows answer the scope, subject,
# body, breaking-change and closes questions in turn, five rows a run.
edit_table() {
  local -a questions=("$Q_SCOPE" "$Q_SUBJECT" "$Q_BODY" "$Q_BREAKING" "$Q_CLOSES")
  local row=0 q
  while ((row < ${#ROW_KEYS[@]})); do
    local -a got=() keys=()
    term_start 80 30
    term_run
    answer "$Q_TYPE" =1
    for q in 0 1 2 3 4; do
      if ((row < ${#ROW_KEYS[@]})); then
        read -ra keys <<< "${ROW_KEYS[row]}"
        answer "${questions[q]}" "${keys[@]}"
        got+=("${ROW_WANT[row]}")
        row=$((row + 1))
      elif ((q < 2)); then
        answer "${questions[q]}" =s  # the scope and subject are required
        got+=(s)
      else
        answer "${questions[q]}"
        got+=("")
      fi
    done
    expect_exit 0
    expect_commit "$(message_of "${got[@]}")"
    expect_no_message_file
    stage_change
  done
}

# answer_rest_empty: leaves the body, breaking-change and closes questions
# unanswered.
answer_rest_empty() {
  answer "$Q_BODY"
  answer "$Q_BREAKING"
  answer "$Q_CLOSES"
}

# wait_for_cursor_after TEXT: waits until the screen shows TEXT just left of
# the cursor.
wait_for_cursor_after() {
  local deadline=$((SECONDS + TERM_WAIT_SECONDS)) before
  while :; do
    before=$(text_before_cursor)
    [[ "$before" == *"$1" ]] && return 0
    if ((SECONDS > deadline)); then
      echo "the cursor is not after $(printf %q "$1"): left of it is $(printf %q "$before"); the screen:"
      screen | cat -A
      "${TMUX_CMD[@]}" display -p -t cmt 'cursor at #{cursor_x},#{cursor_y}'
      return 1
    fi
    sleep 0.05
  done
}

# shown_answer_is TEXT: the visible screen shows TEXT as the answer to the
# breaking-change question: from the question's last start on, the rows put
# together without their ending spaces are the question and TEXT.
shown_answer_is() {
  local shown
  shown=$(screen | sed 's/ *$//' | tr -d '\n')
  shown=${shown##*"${Q_BREAKING% }"}
  if [[ "$shown" != "$1" ]]; then
    echo "the answer shown is $(printf %q "$shown")"
    return 1
  fi
}

# question_shown_once: the visible screen shows the breaking-change question
# once.
question_shown_once() {
  local n
  n=$(count_in 如果当前代码版本 "$(screen)")
  if [[ "$n" != 1 ]]; then
    echo "the question is shown $n times"
    return 1
  fi
}

# --- Characters ----------------------------------------------------------------

# bats test_tags=ordinary
@test "a CJK scope is edited a whole character at a time: 解析器 Left Left X gives 解X析器" {
  term_start 80 24
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =解析器 Left Left =X
  answer "$Q_SUBJECT" =add_it
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(解X析器): add it'
  wait_for_screen "$Q_SCOPE"'解X析器'
}

@test "with no UTF-8 locale in the environment, or another one, the editor still works on UTF-8 characters" {
  # -NAME: NAME left out of the pane's environment.
  local -a cases=(
    '-LC_ALL'  # neither LC_ALL nor LANG: the C locale
    'LC_ALL=POSIX'
    '-LC_ALL LANG=C.UTF-8'
    'LC_ALL=C.UTF-8'
    'LC_ALL=xx_XX.UTF-8'  # not installed
  )
  local case
  local -a vars
  for case in "${cases[@]}"; do
    read -ra vars <<< "$case"
    term_start 80 24 "${vars[@]}"
    term_run
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" =解析器 Left Left =X
    answer "$Q_SUBJECT" =前后 Left =中
    answer_rest_empty
    expect_exit 0
    expect_commit 'feat(解X析器): 前中后' || { echo "with $case"; return 1; }
    stage_change
  done
}

@test "Backspace, Delete, Left and Right take a CJK character, or a character with its combining mark, as one" {
  local e=$'e\xcc\x81'  # e and U+0301 COMBINING ACUTE ACCENT
  ROW_KEYS=(
    '=解析器 BSpace'
    '=解析器 Home DC'
    '=解析器 Left Left DC'
    "=a$e BSpace"
    "=$e""b Home DC"
    "=$e""b Left Left =X"
    "=$e""b Left =X"
    "=$e""a Home Right =X"
    "=a$e""b Left BSpace"
    "=a$e Left DC"
  )
  ROW_WANT=(
    '解析'
    '析器'
    '解器'
    'a'
    'b'
    "X${e}b"
    "${e}Xb"
    "${e}Xa"
    'ab'
    'a'
  )
  edit_table
}

# --- Line keys -------------------------------------------------------------

# bats test_tags=ordinary
@test "Home, End, C-a, C-e, words left and right, C-u, C-k, C-w and Alt-Backspace edit the answer" {
  ROW_KEYS=(
    '=bcd Home =a End =e'
    '=bcd C-a =a C-e =e'
    '=one_two_three C-Left C-Left =X'
    '=one_two_three C-Left C-Left C-Right =X'
    '=one_two_three M-b M-b =X'
    '=one_two_three Home M-f =X'
    '=abc_def Left Left C-u'
    '=abcdef Left Left C-k'
    '=abc_defg Left C-w'
    '=abc_def C-w =x'
    '=abc_def %1b7f'  # Alt-Backspace: ESC DEL
    '=abc_def %1b08'  # ... where Backspace sends C-h: ESC C-h
  )
  ROW_WANT=(
    'abcde'
    'abcde'
    'one Xtwo three'
    'one twoX three'
    'one Xtwo three'
    'oneX two three'
    'ef'
    'abcd'
    'abc g'
    'abc x'
    'abc'
    'abc'
  )
  edit_table
}

# bats test_tags=ordinary
@test "Up and Down walk through this run's answers, and nothing is kept for the next run" {
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =add_it
  wait_for_screen "${Q_BODY% }"
  press Up
  wait_for_screen "$Q_BODY"'add it'
  press Up
  wait_for_screen "$Q_BODY"'ui'
  press Down
  wait_for_screen "$Q_BODY"'add it'
  press =_more Enter
  # Newest first: "add it more", "add it", "ui", "1".
  answer "$Q_BREAKING" Up Up Up
  # Down past the newest brings back what was being typed.
  answer "$Q_CLOSES" =#9 Up Up Down Down
  expect_exit 0
  expect_commit $'feat(ui): add it\n\nadd it more\n\nBREAKING CHANGE: ui\n\nCloses fix #9'

  # No history file, nor anything else, is written in HOME.
  [[ "$(ls -A "$HOME")" == gitconfig ]] || { ls -lA "$HOME"; return 1; }

  # The next run starts with no history.
  stage_change
  term_start 80 30
  term_run
  answer "$Q_TYPE" Up =2
  answer "$Q_SCOPE" =x
  answer "$Q_SUBJECT" =y
  answer_rest_empty
  expect_exit 0
  expect_commit 'fix(x): y'
}

# --- vi mode -----------------------------------------------------------------

# bats test_tags=ordinary
@test "with bind -v in ~/.editrc, Escape enters vi's command mode, whose commands edit as vi's do" {
  echo 'bind -v' > "$HOME/.editrc"
  ROW_KEYS=(
    # hello world, Escape, b, i, big, Escape, 0, x, A, !
    '=hello_world Escape =b =i =big_ Escape =0 =x =A =!'
    # motions: h l w b e 0 $ ^ f F
    '=abcd Escape =h =h =iX'
    '=abcd Escape =0 =l =aX'
    '=one_two_three Escape =0 =w =e =aX'
    '=one_two_three Escape =b =b =iX'
    '=abc Escape =0 =iX Escape =$ =aZ'
    '=__xy Escape =^ =iQ'
    '=abcabc Escape =0fc =iX'
    '=abcabc Escape =Fa =iX'
    # edits: x X dw cw D C r ... p, u, .
    '=abcd Escape =0 =x =x'
    '=abcd Escape =X'
    '=one_two_three Escape =0 =dw'
    '=one_two_three Escape =0 =w =cw =2 Escape'
    '=one_two_three Escape =0 =w =D'
    '=one_two_three Escape =0 =w =C =X'
    '=abc Escape =0 =rX'
    '=abc Escape =0 =~~'
    '=abc Escape =0 =x =p'
    '=abc Escape =0 =x =u'
    '=abcdef Escape =0 =x =.'
    '=one_two_three Escape =0 =dw =.'
    # i a I A
    '=abc Escape =I =X Escape =A =Y'
    '=abc Escape =0 =a =X'
  )
  ROW_WANT=(
    'ello big world!'
    'aXbcd'
    'abXcd'
    'one twoX three'
    'one Xtwo three'
    'XabcZ'
    'Qxy'
    'abXcabc'
    'abcXabc'
    'cd'
    'abd'
    'two three'
    'one 2 three'
    'one'
    'one X'
    'Xbc'
    'ABc'
    'bac'
    'abc'
    'cdef'
    'three'
    'XabcY'
    'aXbc'
  )
  edit_table
}

@test "vi mode comes from \$EDITRC or a git-cmt: line, not another program's, and lines after bind -v still change the keys" {
  local other="$BATS_TEST_TMPDIR/other-editrc"
  echo 'bind -v' > "$other"
  # C-a is the start of the line in emacs mode, and inserts (then left out
  # of the answer) while typing in in vi mode.
  local -a cases=(
    # ~/.editrc                           | EDITRC | keys                | answer
    'bind -v'                             ''       '=abc C-a =Z'        'abcZ'
    ''                                    "$other" '=abc C-a =Z'        'abcZ'
    'git-cmt:bind -v'                     ''       '=abc C-a =Z'        'abcZ'
    'sh:bind -v'                          ''       '=abc C-a =Z'        'Zabc'
    $'bind -v\nbind -a X ed-move-to-beg' ''       '=abc Escape =X =iZ' 'Zabc'
  )
  local i
  local -a keys
  for ((i = 0; i < ${#cases[@]}; i += 4)); do
    printf '%s\n' "${cases[i]}" > "$HOME/.editrc"
    CMT_ENV=()
    [[ -z "${cases[i + 1]}" ]] || CMT_ENV=("EDITRC=${cases[i + 1]}")
    read -ra keys <<< "${cases[i + 2]}"
    stage_change
    term_start 80 30
    term_run
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" "${keys[@]}"
    answer "$Q_SUBJECT" =s
    answer_rest_empty
    expect_exit 0
    expect_commit "feat(${cases[i + 3]}): s" || { echo "case ${cases[*]:i:4}"; return 1; }
  done
}

@test "with git-cmt:bind -v in ~/.editrc the tool's keys are bound again: Left, Home, Tab and Up work, h, l and x take whole characters" {
  echo 'git-cmt:bind -v' > "$HOME/.editrc"
  local e=$'e\xcc\x81'  # e and U+0301 COMBINING ACUTE ACCENT
  ROW_KEYS=(
    '=abcd Left Left =X'
    '=abcd Home =X'
    '=a Tab =b'
    # The answers so far: 1, abXcd, Xabcd, ab.
    'Up'
    "=a$e""b Escape =h =x"
    "=$e""b Escape =0 =l =iX"
    "=$e""b Escape =0 =x"
  )
  ROW_WANT=(
    'abXcd'
    'Xabcd'
    'ab'
    'ab'
    'ab'
    "${e}Xb"
    'b'
  )
  edit_table
}

@test "vi mode: a CJK answer, and characters with combining marks, are edited a whole character at a time in command mode" {
  echo 'bind -v' > "$HOME/.editrc"
  local e=$'e\xcc\x81'  # e and U+0301 COMBINING ACUTE ACCENT
  ROW_KEYS=(
    '=解析器 Escape =h =x'
    '=解析器 Escape =0 =l =iX'
    '=解析器 Escape =0 =x =p'
    '=解析器 Escape =X'
    '=解析器 Escape =0 =dw'
    '=解析器 Escape =0 =r中'
    "=a$e""b Escape =h =x"
    "=a$e Escape =x"
    "=$e""b Escape =0 =l =iX"
    "=$e""b Escape =0 =x"
    "=a$e""b Escape =X"
    "=a$e""b Escape =0 =l =rX"
    "=a$e""b Escape =0 =~~~"
  )
  ROW_WANT=(
    '解器'
    '解X析器'
    '析解器'
    '解器'
    ''
    '中析器'
    'ab'
    'a'
    "${e}Xb"
    'b'
    'ab'
    'aXb'
    $'AE\xcc\x81B'
  )
  edit_table
}

@test "vi mode: the arrows, Home, End and Delete work in both modes, and j and k walk the answers as Up and Down do" {
  echo 'bind -v' > "$HOME/.editrc"
  ROW_KEYS=(
    # typing in
    '=abcd Left Left =X'
    '=abcd Home =X End =Y'
    '=abcd Home DC'
    '=abcd Left Left Right =X'
    # command mode
    '=abcd Escape Left Left =iX'
    '=abcd Escape Home =iX'
    '=abcd Escape Home Right =iX'
    '=abcd Escape Home DC'
    '=abcd Escape Home End =aX'
  )
  ROW_WANT=(
    'abXcd'
    'XabcdY'
    'bcd'
    'abcXd'
    'aXbcd'
    'Xabcd'
    'aXbcd'
    'bcd'
    'abcdX'
  )
  edit_table

  stage_change
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =add_it
  # Up and Down while typing in; k and j in command mode.
  answer "$Q_BODY" Up Up Down
  answer "$Q_BREAKING" Escape =k =k =k
  answer "$Q_CLOSES" =x Escape Up Up Down
  expect_exit 0
  expect_commit $'feat(ui): add it\n\nadd it\n\nBREAKING CHANGE: ui\n\nCloses fix ui'
}

@test "a lone Escape: in vi mode it enters command mode at once; in emacs mode it is libedit's Meta prefix" {
  echo 'bind -v' > "$HOME/.editrc"
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  wait_for_screen "${Q_SUBJECT% }"
  press =hello_world
  wait_for_cursor_after 'hello world'
  press Escape
  # Command mode puts the cursor on the last character, with no other key.
  wait_for_cursor_after 'hello worl'
  press =0 ... =x
  wait_for_cursor_after "$Q_SUBJECT"
  press Enter
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): ello world'

  # emacs mode: Escape, a pause, then u is Meta-u, which upper-cases the
  # word; Escape and u sent together are Alt-u, which means nothing here.
  rm "$HOME/.editrc"
  stage_change
  ROW_KEYS=(
    '=one_two Home Escape ... =u'
    '=one_two Home Escape ... =d'
    '=one_two Home M-u'
    '=one_two Escape ... BSpace'
    '=one_two Escape ... C-h'
  )
  ROW_WANT=(
    'ONE two'
    'two'
    'one two'
    'one'
    'one'
  )
  edit_table
}

# --- Completion ------------------------------------------------------------

# bats test_tags=ordinary
@test "Tab completes the type; at a question without completion it inserts nothing" {
  # Files that a file-name completion would offer.
  touch bodyfile bodyfile2

  term_start 80 30
  term_run
  answer "$Q_TYPE" =ref Tab
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =s Tab
  answer "$Q_BODY" =body Tab
  answer "$Q_BREAKING" Tab
  answer "$Q_CLOSES"
  expect_exit 0
  expect_commit $'refactor(ui): s\n\nbody'

  # Two types start with f: Tab lists them, then asks again with the f.
  stage_change
  term_start 80 30
  term_run
  wait_for_screen "${Q_TYPE% }"
  press =f Tab
  wait_for_screen $'\nfeat  fix\n'"$Q_TYPE"'f'
  press Tab
  wait_for_screen $'\nfeat  fix\n'"$Q_TYPE"'f' 2
  press =ix Enter
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'fix(ui): s'

  # A number still chooses from the list; a name that matches nothing is
  # left as typed.
  stage_change
  term_start 80 30
  term_run
  answer "$Q_TYPE" =x Tab
  wait_for_screen "${Q_TYPE% }" 2
  answer "$Q_TYPE" =3 Tab
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'docs(ui): s'
}

@test "Tab completes the scope from the repository's commit subjects" {
  local subject
  for subject in 'feat(parser): a' 'fix(ui): b' 'docs(parser-docs): c' \
    'chore: no scope' 'feat(ui)!: breaking'; do
    stage_change
    git commit -q -m "$subject"
  done
  stage_change

  # The common start of parser and parser-docs, then the list of both.
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  wait_for_screen "${Q_SCOPE% }"
  press =pa Tab
  wait_for_screen "$Q_SCOPE"'parser'
  press Tab
  wait_for_screen $'\nparser       parser-docs\n'"$Q_SCOPE"'parser'
  press =-d Tab Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(parser-docs): s'

  stage_change
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =u Tab
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): s'
}

# answer_scope_with_tabs_for_nothing: a new run of the tool in which Tab is
# pressed twice at the scope question after "pa", for a scope that is then
# typed out as "part", and the other questions are answered "1", "s" and
# nothing.
answer_scope_with_tabs_for_nothing() {
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =pa Tab Tab =rt
  answer "$Q_SUBJECT" =s
  answer_rest_empty
}

@test "Tab offers no scope, and the answer goes on, without commits, without git, or with a git too slow" {
  # No commit yet.
  answer_scope_with_tabs_for_nothing
  expect_exit 0
  expect_commit 'feat(part): s'
  stage_change

  # A history to offer from, and a git that takes 2 s to list it.
  git commit -q -m 'feat(parser): a'
  stage_change
  local slow="$BATS_TEST_TMPDIR/slow-bin"
  mkdir -p "$slow"
  printf '#!/bin/bash\nif [[ "$1" == log ]]; then sleep 2; fi\nexec %q "$@"\n' \
    "$REAL_GIT" > "$slow/git"
  chmod 755 "$slow/git"
  CMT_ENV=("PATH=$slow:$PATH")
  answer_scope_with_tabs_for_nothing
  expect_exit 0
  expect_commit 'feat(part): s'
  [[ $(git rev-list --count HEAD) == 3 ]]
  stage_change

  # No git at all: nothing to offer, and then no commit.
  local empty="$BATS_TEST_TMPDIR/empty-bin"
  mkdir -p "$empty"
  CMT_ENV=("PATH=$empty")
  answer_scope_with_tabs_for_nothing
  expect_exit 1
  wait_for_screen "$NOT_FOUND"
  wait_for_screen "$Q_SCOPE"'part'
  [[ $(git rev-list --count HEAD) == 3 ]]
  expect_no_message_file
}

# --- The proposed scope ------------------------------------------------------

# commit_touching FILE SUBJECT...: one commit per SUBJECT, each changing FILE.
commit_touching() {
  local file=$1 subject
  shift
  for subject in "$@"; do
    stage_in "$file"
    git commit -q -m "$subject"
  done
}

# wait_for_proposal: waits until the tool's helper that works out the
# proposal has ended (all the tool's children are gone or zombies), so that
# the scope question finds the proposal ready.
wait_for_proposal() {
  wait_for_screen "${Q_TYPE% }"
  wait_for_pid
  wait_until eval '! ps -o stat= --ppid "$TOOL_PID" | grep -qv "^Z"'
}

@test "the scope question starts with the scope the staged paths' history used most: Enter takes it, editing keys edit it, C-u clears it" {
  commit_touching a.txt 'feat(core): a' 'fix(ui): b' 'fix(core): c' 'chore: d'
  # Another path's history, which is not the staged one's.
  commit_touching b.txt 'feat(docs): a' 'fix(docs): b' 'fix(docs): c'
  local keys want
  for keys in 'Enter:core' 'Home =my- Enter:my-core' \
    'BSpace BSpace =de Enter:code' 'C-u =mine Enter:mine'; do
    want=${keys#*:}
    read -ra keys <<< "${keys%:*}"
    stage_in a.txt
    term_start 80 30
    term_run
    wait_for_proposal
    answer "$Q_TYPE" =1
    wait_for_screen $'\n'"$Q_SCOPE"'core'
    press "${keys[@]}"
    answer "$Q_SUBJECT" =s
    answer_rest_empty
    expect_exit 0
    expect_commit "feat($want): s"
  done

  # From a subdirectory, for a path with a space and a "*" in its name.
  mkdir sub
  commit_touching 'sub/b c*.txt' 'fix(sub): a'
  stage_in 'sub/b c*.txt'
  term_start 80 30
  term_line 'cd sub'
  term_run
  wait_for_proposal
  answer "$Q_TYPE" =1
  wait_for_screen $'\n'"$Q_SCOPE"'sub'
  press Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(sub): s'
}

@test "in a workspace the scope question starts with the staged package's scope; with two packages staged, Tab offers their scopes first" {
  printf 'packages:\n  - "packages/*"\n' > pnpm-workspace.yaml
  local name
  for name in core ui web; do
    mkdir -p "packages/$name"
    printf '{"name": "@org/%s"}\n' "$name" > "packages/$name/package.json"
  done
  git add pnpm-workspace.yaml packages
  git commit -q -m 'chore: the workspace'
  stage_in packages/ui/a.txt
  term_start 80 30
  term_run
  wait_for_proposal
  answer "$Q_TYPE" =1
  wait_for_screen $'\n'"$Q_SCOPE"'ui'
  press Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): s'

  stage_in packages/ui/a.txt
  stage_in packages/core/b.txt
  term_start 80 30
  term_run
  wait_for_proposal
  answer "$Q_TYPE" =1
  wait_for_screen $'[3] web\n'"${Q_SCOPE% }"
  press Tab
  wait_for_screen $'\ncore  ui\n'"${Q_SCOPE% }"
  press =u Tab Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): s'
}

@test "in a workspace the first question comes while git still lists the packages' files; their scopes come with the scope question" {
  printf 'packages:\n  - "packages/*"\n' > pnpm-workspace.yaml
  local name
  for name in core ui; do
    mkdir -p "packages/$name"
    printf '{"name": "@org/%s"}\n' "$name" > "packages/$name/package.json"
  done
  git add pnpm-workspace.yaml packages
  git commit -q -m 'chore: the workspace'
  stage_in packages/ui/a.txt
  # A git whose listing of the packages' files waits until its sleep, whose
  # number is slow-pid, is killed, and then lists them.
  local slow="$BATS_TEST_TMPDIR/slow-bin"
  mkdir -p "$slow"
  printf '#!/bin/bash\nif [[ "$1" == ls-files ]]; then sleep 30 & echo $! > %q; wait; fi\nexec %q "$@"\n' \
    "$BATS_TEST_TMPDIR/slow-pid" "$REAL_GIT" > "$slow/git"
  chmod 755 "$slow/git"
  CMT_ENV=("PATH=$slow:$PATH")
  term_start 80 30
  term_run
  wait_until test -s "$BATS_TEST_TMPDIR/slow-pid"
  local slow_pid
  slow_pid=$(< "$BATS_TEST_TMPDIR/slow-pid")
  wait_for_screen "${Q_TYPE% }"
  ps -o stat= -p "$slow_pid" | grep -qv '^Z'
  kill "$slow_pid"
  answer "$Q_TYPE" =1
  wait_for_screen $'[1] core\n[2] ui\n'"${Q_SCOPE% }"
  press C-u =ui Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): s'
}

@test "a workspace that cannot be read at a terminal: a broken pnpm-workspace.yaml before the first question, packages that clash after the type question; status 2 either way" {
  printf 'packages: [\n' > pnpm-workspace.yaml
  term_start 80 30
  term_run
  expect_exit 2
  wait_for_screen 'pnpm-workspace.yaml:2:1: 错误: 不是有效的 YAML：'
  [[ $(screen_all) != *"[1] feat"* ]] || { screen_all; return 1; }

  printf 'packages:\n  - "packages/*"\n' > pnpm-workspace.yaml
  printf '[[packages]]\npath = "packages/b"\nscope = "x"\n' > .git-cmt.toml
  mkdir -p packages/a packages/b
  printf '{"name": "@org/x"}\n' > packages/a/package.json
  printf '{"name": "@other/b"}\n' > packages/b/package.json
  git add pnpm-workspace.yaml packages
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  expect_exit 2
  wait_for_screen '.git-cmt.toml:2:8: 错误: 包的范围 "x" 与 packages/a 的包相同'
  [[ $(screen_all) != *"${Q_SCOPE% }"* ]] || { screen_all; return 1; }
  expect_no_commit
}

@test "keys typed ahead answer the scope question as typed, with no proposal before them" {
  commit_touching a.txt 'feat(core): a'
  stage_in a.txt
  term_start 80 30
  term_run
  wait_for_proposal
  # In one write, as a paste is: all there before the scope question.
  "${TMUX_CMD[@]}" set-buffer -b answers $'1\nui\ns\n\n\n\n'
  "${TMUX_CMD[@]}" paste-buffer -b answers -t cmt
  expect_exit 0
  expect_commit 'feat(ui): s'
}

@test "no proposal when the staged paths' history has no scope, or only ones the team does not allow" {
  commit_touching a.txt 'chore: a' 'Merge branch x'
  commit_touching b.txt 'feat(docs): a'
  stage_in a.txt
  term_start 80 30
  term_run
  wait_for_proposal
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =part
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(part): s'

  # The team's listed scopes keep their numbers; a scope it does not allow
  # is not proposed, an allowed one is, and a number still chooses.
  commit_touching a.txt 'fix(core): a' 'fix(core): b' 'fix(cli): c'
  printf '[scope]\nvalues = ["界面", "cli"]\nothers = false\n' > .git-cmt.toml
  local keys want
  for keys in 'Enter:cli' 'C-u =1 Enter:界面'; do
    want=${keys#*:}
    read -ra keys <<< "${keys%:*}"
    stage_in a.txt
    term_start 80 30
    term_run
    wait_for_proposal
    answer "$Q_TYPE" =1
    wait_for_screen $'[1] 界面\n[2] cli\n'"$Q_SCOPE"'cli'
    press "${keys[@]}"
    answer "$Q_SUBJECT" =s
    answer_rest_empty
    expect_exit 0
    expect_commit "feat($want): s"
  done
}

@test "a git too slow for the proposal: the scope question comes without it while the listing still runs, and that git is ended" {
  commit_touching a.txt 'feat(core): a'
  stage_in a.txt
  # A git whose listing of the staged paths' history takes 30 s, in a
  # process of its own that outlives the git it was started by when only
  # that is killed (as the timeout of a listing does), and whose number is
  # slow-pid.
  local slow="$BATS_TEST_TMPDIR/slow-bin"
  mkdir -p "$slow"
  printf '#!/bin/bash\nif [[ "$1" == log && "$*" == *" -- "* ]]; then sleep 30 & echo $! > %q; wait; fi\nexec %q "$@"\n' \
    "$BATS_TEST_TMPDIR/slow-pid" "$REAL_GIT" > "$slow/git"
  chmod 755 "$slow/git"
  CMT_ENV=("PATH=$slow:$PATH")
  term_start 80 30
  term_run
  wait_until test -s "$BATS_TEST_TMPDIR/slow-pid"
  local slow_pid
  slow_pid=$(< "$BATS_TEST_TMPDIR/slow-pid")
  # The listing has started and takes longer than any wait of the test: the
  # scope question comes without waiting for it, and without the proposal.
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =part
  # Not needed any more, the listing is ended by the next question.
  wait_for_screen "${Q_SUBJECT% }"
  wait_until eval '! ps -o stat= -p "$slow_pid" | grep -qv "^Z"'
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(part): s'

  # C-c at the type question: the tool ends by it, and so does that git.
  rm "$BATS_TEST_TMPDIR/slow-pid"
  stage_in a.txt
  term_start 80 30
  term_run
  wait_until test -s "$BATS_TEST_TMPDIR/slow-pid"
  slow_pid=$(< "$BATS_TEST_TMPDIR/slow-pid")
  wait_for_screen "${Q_TYPE% }"
  press C-c
  expect_exit 130
  wait_until eval '! ps -o stat= -p "$slow_pid" | grep -qv "^Z"'
}

@test "through a pipe, or with stdout no terminal, nothing is proposed and the keys are read as typed" {
  commit_touching a.txt 'feat(core): a'
  stage_in a.txt
  term_start 80 30
  term_write_runner --pipe
  term_line cmt
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ab
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ab): s'
}

# --- Keys that are no text ---------------------------------------------------

@test "function keys, Insert, Page Up/Down, unknown sequences and C-v insert nothing" {
  ROW_KEYS=(
    '=a F1 =b F2 =c F3 =d F4 =e'
    '=f F5 =g F6 =h F7 =i F8 =j'
    '=k F9 =l F10 =m F11 =n F12 =o'
    '=p IC =q PPage =r NPage =s'
    '=t %1b5b39397e =u %1b5b313b395a =v %1b4f5a =w'
    '=ab C-v C-a =X'
    '=c C-g =d'
  )
  ROW_WANT=(
    'abcde'
    'fghij'
    'klmno'
    'pqrs'
    'tuvw'
    'Xab'
    'cd'
  )
  edit_table
}

@test "keys that ~/.editrc binds to insert put no control byte or DEL into an answer" {
  printf '%s\n' 'bind ^G ed-insert' 'bind ^V ed-quoted-insert' \
    'bind ^? ed-insert' > "$HOME/.editrc"
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  wait_for_screen "${Q_SCOPE% }"
  press =a C-g =b C-v C-a =c BSpace =d
  # The bindings work: the line holds BEL, SOH and DEL, drawn as ^G ^A ^?.
  wait_for_screen "$Q_SCOPE"'a^Gb^Ac^?d'
  press Enter
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(abcd): s'
}

@test "C-d asks a required question again, leaves an optional answer out, and deletes inside text" {
  term_start 80 40
  term_run
  wait_for_screen "${Q_TYPE% }"
  press C-d
  # The type question comes back with the whole list.
  wait_for_screen "$(printf '%s' "$TYPE_LIST" | expand)"$'\n'"$Q_TYPE" 2
  answer "$Q_TYPE" =1
  wait_for_screen "${Q_SCOPE% }"
  press C-d
  wait_for_screen "${Q_SCOPE% }" 2
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =abc Home C-d End C-d
  # C-d ends an empty answer at once: no Enter.
  wait_for_screen "${Q_BODY% }"
  press C-d
  answer "$Q_BREAKING" =xy Left C-d
  wait_for_screen "${Q_CLOSES% }"
  press C-d
  expect_exit 0
  expect_commit $'feat(ui): bc\n\nBREAKING CHANGE: x'
  [[ $(count_in "${Q_BODY% }" "$(screen_all)") == 1 ]]
}

# start_at_subject_with_half: a new run of the tool, answered up to the short
# description, where "half" has been typed and the cursor moved left once.
start_at_subject_with_half() {
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  wait_for_screen "${Q_SUBJECT% }"
  press =half Left
  wait_for_screen "$Q_SUBJECT"'half'
}

# --- Signals -----------------------------------------------------------------

@test "C-c and C-\\ at a question end the tool by their signal, with the terminal as it was and no commit" {
  local -a cases=(
    # key    status
    'C-c'    130
    'C-\'    131
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    start_at_subject_with_half
    press "${cases[i]}"
    expect_exit "${cases[i + 1]}" || { echo "key ${cases[i]}"; return 1; }
    expect_no_commit
    expect_no_message_file
  done
}

@test "SIGTERM and SIGHUP at a question end the tool by their signal, with the terminal as it was" {
  local -a cases=(TERM 143 HUP 129)
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    start_at_subject_with_half
    wait_for_pid
    kill -s "${cases[i]}" "$TOOL_PID"
    expect_exit "${cases[i + 1]}" || { echo "signal ${cases[i]}"; return 1; }
    expect_no_commit
    expect_no_message_file
  done
}

# stop_and_continue N: presses C-z at a question, checks that the tool is
# stopped with the terminal in the mode it was found in, then types fg, the
# Nth time in this pane, and waits until the question and ANSWER_SO_FAR are
# drawn again after it.
stop_and_continue() {
  local n=$1
  press C-z
  wait_for_screen 'Stopped' "$n"
  wait_for_screen $'\n$' "$n"
  rm -f "$TERM_DIR/stopped"
  term_line "stty -g > $TERM_DIR/stopped"
  local deadline=$((SECONDS + TERM_WAIT_SECONDS))
  until [[ -s "$TERM_DIR/stopped" ]]; do
    ((SECONDS <= deadline)) || { echo 'stty did not run'; return 1; }
    sleep 0.05
  done
  cmp "$TERM_DIR/before" "$TERM_DIR/stopped" || { echo "stop $n"; return 1; }
  [[ ! -e "$TERM_DIR/rc" ]]

  term_line fg
  wait_for_screen $'\n$ fg\n' "$n"
  local shown after_fg
  shown=$(screen_all)
  after_fg=${shown##*$'\n$ fg\n'}
  deadline=$((SECONDS + TERM_WAIT_SECONDS))
  until [[ "$after_fg" == *"$Q_SUBJECT$ANSWER_SO_FAR"* ]]; do
    if ((SECONDS > deadline)); then
      echo "after fg $n the question is not drawn again; the pane shows:"
      screen_all | cat -A
      return 1
    fi
    sleep 0.05
    shown=$(screen_all)
    after_fg=${shown##*$'\n$ fg\n'}
  done
}

@test "C-z stops the tool with the terminal as it was; fg draws the question and the answer again and editing goes on" {
  if [[ "${CMT_WRAPPER[*]}" == *valgrind* ]]; then
    # Under valgrind no program stops on SIGTSTP, with a handler or without.
    skip 'valgrind: a program under it does not stop on C-z'
  fi
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  wait_for_screen "${Q_SUBJECT% }"
  press =hal
  wait_for_screen "$Q_SUBJECT"'hal'
  ANSWER_SO_FAR=hal stop_and_continue 1
  # The terminal is in the editor's mode again: keys edit.
  press =f Home =A Enter
  answer_rest_empty
  expect_exit 0
  expect_commit 'feat(ui): Ahalf'
}

@test "two C-z and fg within one answer: the mode is restored at each stop, editing goes on, and C-c then still restores it" {
  if [[ "${CMT_WRAPPER[*]}" == *valgrind* ]]; then
    skip 'valgrind: a program under it does not stop on C-z'
  fi
  term_start 80 40
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  wait_for_screen "${Q_SUBJECT% }"
  press =one
  wait_for_screen "$Q_SUBJECT"'one'
  ANSWER_SO_FAR=one stop_and_continue 1
  press Home =X
  wait_for_screen "$Q_SUBJECT"'Xone'
  ANSWER_SO_FAR=Xone stop_and_continue 2
  press End =Y
  wait_for_screen "$Q_SUBJECT"'XoneY'
  press C-c
  expect_exit 130
  expect_no_commit
}

# --- The window --------------------------------------------------------------

@test "the window narrows from 80 to 40 columns mid-answer: the answer is drawn once, and editing goes on" {
  term_start 80 30
  term_run
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =s
  answer "$Q_BODY"
  local first=abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN  # 50
  wait_for_screen "${Q_BREAKING% }"
  press "=$first"
  wait_for_screen "$first"
  "${TMUX_CMD[@]}" resize-window -t cmt -x 40
  [[ $("${TMUX_CMD[@]}" display -p -t cmt '#{window_width}') == 40 ]]
  press =OPQRSTUVWXYZ Home =@
  local want="@${first}OPQRSTUVWXYZ"
  wait_until shown_answer_is "$want"
  wait_until question_shown_once
  wait_for_cursor_after '@'
  press End =! Enter
  answer "$Q_CLOSES"
  expect_exit 0
  expect_commit $'feat(ui): s\n\nBREAKING CHANGE: '"$want!"
}

@test "an answer that wraps over rows: Left, Right and Home cross the rows, and the cursor is drawn after what was typed" {
  local text='' i
  for i in {1..13}; do text+=0123456789; done  # 130 characters
  local columns
  for columns in 40 80; do
    stage_change
    term_start "$columns" 30
    term_run
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" =ui
    answer "$Q_SUBJECT" =s
    answer "$Q_BODY"
    wait_for_screen "${Q_BREAKING% }"
    press "=$text"
    wait_for_cursor_after 789
    local -a lefts=() rights=()
    for ((i = 0; i < 45; i++)); do lefts+=(Left); done
    for ((i = 0; i < 42; i++)); do rights+=(Right); done
    press "${lefts[@]}" =@
    wait_for_cursor_after '4@' || { echo "$columns columns"; return 1; }
    press Home "${rights[@]}" =^
    wait_for_cursor_after '1^' || { echo "$columns columns"; return 1; }
    press Right Right Right Left =%
    wait_for_cursor_after '^23%' || { echo "$columns columns"; return 1; }
    press End =!
    wait_for_cursor_after '9!' || { echo "$columns columns"; return 1; }
    local want="${text:0:42}^${text:42:2}%${text:44:41}@${text:85}!"
    wait_until shown_answer_is "$want" || { echo "$columns columns"; return 1; }
    press Enter
    answer "$Q_CLOSES"
    expect_exit 0
    expect_commit $'feat(ui): s\n\nBREAKING CHANGE: '"$want"
  done
}

@test "a question and answer that end at the right margin, at 40 and at 80 columns: one empty row after them, none drawn twice" {
  # The breaking-change question is 80 columns wide; the closed-issues one is
  # 51, and 29 more reach the margin.
  local fill=abcdefghijabcdefghijabcdefghi
  local columns shown
  for columns in 40 80; do
    stage_change
    term_start "$columns" 40
    term_run
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" =ui
    answer "$Q_SUBJECT" =s
    answer "$Q_BODY"
    answer "$Q_BREAKING"
    answer "$Q_CLOSES" "=$fill"
    expect_exit 0
    expect_commit $'feat(ui): s\n\nCloses fix '"$fill"
    shown=$(screen)
    if [[ "$shown" != *$'(选填):\n\n如果本次提交'* ||
      "$shown" != *"$fill"$'\n\n[master'* ]]; then
      echo "at $columns columns the screen shows:"
      echo "$shown"
      return 1
    fi
  done
}

@test "the breaking-change question, 80 columns wide: its answer starts right after it, on the next row at 80 columns and on its own row from 81" {
  local columns shown want
  for columns in 80 81 100; do
    stage_change
    term_start "$columns" 40
    term_run
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" =ui
    answer "$Q_SUBJECT" =s
    answer "$Q_BODY"
    answer "$Q_BREAKING" =x
    answer "$Q_CLOSES"
    expect_exit 0
    expect_commit $'feat(ui): s\n\nBREAKING CHANGE: x'
    # At 80 columns the question fills its row (the row's last space is
    # blank, as the screen holds it) and the answer takes the next one.
    want="$Q_BREAKING"$'x\n\n'"${Q_CLOSES% }"$'\n'
    [[ $columns == 80 ]] && want="${Q_BREAKING% }"$'\nx\n\n'"${Q_CLOSES% }"$'\n'
    shown=$(screen)
    if [[ "$shown" != *"$want"* ]]; then
      echo "at $columns columns the screen shows:"
      echo "$shown"
      return 1
    fi
  done
}

# --- Input that comes in at once ---------------------------------------------

# bats test_tags=ordinary
@test "a pasted block answers the questions one line each" {
  term_start 80 30
  term_run
  wait_for_screen "${Q_TYPE% }"
  "${TMUX_CMD[@]}" set-buffer -b answers $'1\nui\nsubject\nbody\n\n#7\n'
  "${TMUX_CMD[@]}" paste-buffer -b answers -t cmt
  expect_exit 0
  expect_commit $'feat(ui): subject\n\nbody\n\nCloses fix #7'
  # Each question was asked once.
  local question
  for question in "$Q_TYPE" "$Q_SCOPE" "$Q_SUBJECT" "$Q_BODY" "$Q_CLOSES"; do
    [[ $(count_in "${question% }" "$(screen_all)") == 1 ]]
  done
}

@test "keys typed before the tool starts answer its first questions" {
  term_start 80 30
  term_write_runner
  # The tool starts once the file go is there, which the test makes only
  # after the terminal has taken the keys, and echoed them: they are surely
  # typed ahead.
  term_line "until [ -e $TERM_DIR/go ]; do sleep 0.05; done; cmt"
  press =2 Enter =early Enter
  wait_for_screen $'\n2\nearly'
  touch "$TERM_DIR/go"
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'fix(early): s'
}

# --- No editor ---------------------------------------------------------------

@test "with TERM=dumb, or stdout not a terminal, answers are read as typed bytes, escapes and all" {
  local -a cases=(
    # pane environment | runner option
    'TERM=dumb' ''
    'TERM=screen' '--pipe'
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    stage_change
    term_start 80 30 "${cases[i]}"
    # shellcheck disable=SC2086
    term_write_runner ${cases[i + 1]}
    term_line cmt
    answer "$Q_TYPE" =1
    answer "$Q_SCOPE" =ab Left =c
    answer "$Q_SUBJECT" =s
    answer_rest_empty
    expect_exit 0
    expect_commit $'feat(ab\e[Dc): s' || { echo "with ${cases[*]:i:2}"; return 1; }
    # The terminal itself echoed the keys after the plain question.
    wait_for_screen "$Q_SCOPE"'ab^[[Dc'
  done
}

@test "a team's .git-cmt.toml at a terminal: Tab completes its eleventh type and a listed scope; an unlisted scope and a long header are asked again" {
  stage_change
  git commit -q -m 'feat(ui): a'
  stage_change
  {
    for t in feat fix docs style refactor perf test chore ci build deps; do
      printf '[[types]]\nname = "%s"\ndescription = "类型 %s"\n' "$t" "$t"
    done
    printf '[scope]\nvalues = ["界面", "cli"]\nothers = false\n'
    printf '[header]\nmax-length = 20\n'
  } > .git-cmt.toml
  term_start 80 40
  term_run
  wait_for_screen '[11] deps:'
  answer "$Q_TYPE" =de Tab
  wait_for_screen $'[1] 界面\n[2] cli\n'
  answer "$Q_SCOPE" =core
  wait_for_screen "范围 'core' 不在 .git-cmt.toml 列出的范围中：界面、cli"
  answer "$Q_SCOPE" =c Tab
  answer "$Q_SUBJECT" =a_subject_too_long
  wait_for_screen '头部超过 20 个字符（现为 29 个）'
  answer "$Q_SUBJECT" =bump
  answer_rest_empty
  expect_exit 0
  expect_commit 'deps(cli): bump'

  # Without a required scope, Enter leaves it out.
  printf '[scope]\nrequired = false\n' > .git-cmt.toml
  stage_change
  term_start 80 40
  term_run
  answer "$Q_TYPE" =2
  answer '说明本次提交的影响范围(选填): '
  answer "$Q_SUBJECT" =s
  answer_rest_empty
  expect_exit 0
  expect_commit 'fix: s'
}
