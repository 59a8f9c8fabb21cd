#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# git at a real terminal: when git commit arguments follow the options, git
# gets the terminal, so that the editor it opens on the laid-out message
# (-e) reads the person's keys.

load helpers
load terminal_helpers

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

@test "-e: git's editor reads a line from the terminal and adds it to the message" {
  # An editor that asks for a line on its standard input: from /dev/null it
  # would get nothing.
  local editor="$BATS_TEST_TMPDIR/editor"
  printf '#!/bin/sh\nprintf "editor> "\nread -r line && printf "%%s\\n" "$line" >> "$1"\n' > "$editor"
  chmod +x "$editor"
  term_start 80 30 "GIT_EDITOR=$editor"
  term_run -- -e
  answer "$Q_TYPE" =1
  answer "$Q_SCOPE" =ui
  answer "$Q_SUBJECT" =add_the_list
  answer "$Q_BODY"
  answer "$Q_BREAKING"
  answer "$Q_CLOSES"
  wait_for_screen 'editor> '
  press =typed_at_the_terminal Enter
  expect_exit 0
  expect_commit $'feat(ui): add the list\n\ntyped at the terminal'
}
