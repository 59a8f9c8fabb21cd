#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The fish completion of git-cmt: contrib/completion/git-cmt.fish installed
# as share/fish/vendor_completions.d/git-cmt.fish and git-cmt-git.fish as
# share/fish/vendor_conf.d/git-cmt.fish in a scratch prefix, which
# XDG_DATA_DIRS names, as fish finds them under /usr or /usr/local. A real
# fish, with a home and a configuration of its own, completes each line with
# `complete -C LINE`, which prints a line "WORD<TAB>DESCRIPTION" for each
# word that Tab would offer.
#
# The scratch repository holds a file named "-x-file": were the completion
# to fall back to file names, it would show up among the words offered.
# fish's own git completion offers -h and --help after any git command; the
# tables show them where it does. When no word starts with what is typed,
# fish offers those that hold its letters in order: -x gives -next-version.

: "${BATS_TEST_TIMEOUT:=120}"

load helpers

setup_file() {
  local source_dir=${GIT_CMT_COMPLETION_DIR:-$BATS_TEST_DIRNAME/../../contrib/completion}
  local share=$BATS_FILE_TMPDIR/share/fish
  mkdir -p "$share/vendor_completions.d" "$share/vendor_conf.d" "$BATS_FILE_TMPDIR/bin"
  cp "$source_dir/git-cmt.fish" "$share/vendor_completions.d/git-cmt.fish"
  cp "$source_dir/git-cmt-git.fish" "$share/vendor_conf.d/git-cmt.fish"
  if [[ -n ${GIT_CMT:-} ]]; then
    ln -s "$GIT_CMT" "$BATS_FILE_TMPDIR/bin/git-cmt"
  else
    printf '#!/bin/sh\n' >"$BATS_FILE_TMPDIR/bin/git-cmt"
    chmod +x "$BATS_FILE_TMPDIR/bin/git-cmt"
  fi
}

setup() {
  mkdir -p "$BATS_TEST_TMPDIR/home" "$BATS_TEST_TMPDIR/repo"
  export PATH="$BATS_FILE_TMPDIR/bin:/usr/bin:/bin" HOME=$BATS_TEST_TMPDIR/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export XDG_DATA_DIRS=$BATS_FILE_TMPDIR/share GIT_CONFIG_NOSYSTEM=1
  cd "$BATS_TEST_TMPDIR/repo"
  git init -q
  touch ./-x-file notes.txt
}

# complete_line LINE: the words fish offers for LINE, sorted, each in
# brackets.
complete_line() {
  local output
  output=$(fish -c 'complete -C $argv[1]' "$1") || return
  [[ -z $output ]] || cut -f 1 <<<"$output" | LC_ALL=C sort | while IFS= read -r word; do
    printf '[%s]' "$word"
  done
}

@test "the harness sees fish's own completion offer file names" {
  check_table <<'EOF2'
ls ./-x-|[./-x-file]
cat no|[notes.txt]
EOF2
}

@test "git-cmt: options after one or two hyphens, never file names of their own" {
  check_table <<'EOF2'
git-cmt -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt --|[--S][--amend][--author][--bump][--changelog][--check][--check-range][--init][--next-version][--notes][--package][--pre][--retry]
git-cmt --a|[--amend][--author]
git-cmt -S|[-S]
git-cmt -S -a|[-amend][-author]
git-cmt -n|[-next-version][-notes]
git-cmt --b|[--bump]
git-cmt -amend=false -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -x|[-next-version]
EOF2
}

@test "after the options, the words are completed as fish completes git commit's" {
  git add notes.txt
  local line
  [[ $(complete_line "git-cmt no") == "$(complete_line "git commit no")" ]]
  for line in 'no' '--no-v' '-s'; do
    echo "case: $line"
    [[ $(complete_line "git-cmt -S -- $line") == "$(complete_line "git commit $line")" ]]
    [[ $(complete_line "git cmt fix $line") == "$(complete_line "git commit fix $line")" ]]
  done
  check_table <<'EOF2'
git-cmt -- --no-veri|[--no-verify]
git cmt -amend - --no-veri|[--no-verify]
EOF2
}

@test "a file after -check and -changelog, a revision or range after -check-range, a package after -package" {
  git -c user.name=a -c user.email=a@b commit -q --allow-empty -m first
  git branch topic
  git tag @org/ui@1.0.0
  git tag @org/ui@1.1.0-rc.1
  git tag create-vite@9.1.2
  git tag note@draft
  check_table <<'EOF2'
git-cmt -check no|[notes.txt]
git cmt --check no|[notes.txt]
git-cmt -check-range to|[topic]
git cmt -check-range master..to|[master..topic]
git-cmt -check x -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -changelog no|[notes.txt]
git cmt --changelog no|[notes.txt]
git-cmt -next-version -pre r|[rc]
git-cmt -changelog - -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -package |[@org/ui][create-vite]
git-cmt --package c|[create-vite]
git cmt -bump -package |[@org/ui][create-vite]
git-cmt -package ui -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
EOF2
}

@test "git cmt: handed on to the completion of git-cmt, after git's own options too" {
  check_table <<'EOF2'
git cmt -|[--help][-S][-amend][-author][-bump][-changelog][-check][-check-range][-h][-init][-next-version][-notes][-package][-pre][-retry]
git cmt --|[--S][--amend][--author][--bump][--changelog][--check][--check-range][--help][--init][--next-version][--notes][--package][--pre][--retry]
git cmt --au|[--author]
git -C . cmt -amend -|[--help][-S][-amend][-author][-bump][-changelog][-check][-check-range][-h][-init][-next-version][-notes][-package][-pre][-retry]
git -c user.name=x --git-dir .git cmt -S=true -|[--help][-S][-amend][-author][-bump][-changelog][-check][-check-range][-h][-init][-next-version][-notes][-package][-pre][-retry]
EOF2
}

@test "git -C cmt: cmt is the directory there, and git's own options are offered" {
  run complete_line 'git -C cmt -'
  [[ $status -eq 0 && $output == *'[--git-dir]'* && $output != *amend* ]]
}

@test "git cm: cmt is offered as a git command" {
  check_table <<'EOF2'
git cm|[cmt]
git -C . cm|[cmt]
EOF2
}

@test "each option is shown with the description of the tool's usage listing" {
  [[ -n ${GIT_CMT:-} ]] || skip "GIT_CMT names no built git-cmt"
  local usage
  usage=$(usage_options | LC_ALL=C sort)
  [[ $(wc -l <<<"$usage") -eq 13 ]]
  run fish -c 'complete -C "git-cmt -"'
  [[ $status -eq 0 && $(LC_ALL=C sort <<<"$output") == "$usage" ]]
  run fish -c 'complete -C "git cmt -"'
  [[ $status -eq 0 && $(grep -v -e '^-h	' -e '^--help	' <<<"$output" | LC_ALL=C sort) == "$usage" ]]
}
