#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The zsh completion of git-cmt (contrib/completion/_git-cmt), installed as
# share/zsh/vendor-completions/_git-cmt in a scratch prefix whose
# directory is put first on zsh's fpath, and driven through a real
# interactive zsh: complete.zsh types each line and a Tab and reads back the
# words offered. "git-cmt" is completed by the function itself (compinit
# binds it through its #compdef line), "git cmt" by zsh's own git
# completion, which calls it.
#
# The scratch repository holds a file named "-x-file": were the completion
# to fall back to file names, it would show up among the words offered.

: "${BATS_TEST_TIMEOUT:=120}"

load helpers

setup_file() {
  local source_dir=${GIT_CMT_COMPLETION_DIR:-$BATS_TEST_DIRNAME/../../contrib/completion}
  export GIT_CMT_FPATH=$BATS_FILE_TMPDIR/share/zsh/vendor-completions
  export GIT_CMT_ZSH_COMPDUMP=$BATS_FILE_TMPDIR/zcompdump
  mkdir -p "$GIT_CMT_FPATH" "$BATS_FILE_TMPDIR/bin"
  cp "$source_dir/_git-cmt" "$GIT_CMT_FPATH/_git-cmt"
  # zsh's git completion lists git-NAME programs on PATH as commands.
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
  export GIT_CONFIG_NOSYSTEM=1
  cd "$BATS_TEST_TMPDIR/repo"
  git init -q
  touch ./-x-file notes.txt
}

complete_line() {
  zsh -f "$BATS_TEST_DIRNAME/complete.zsh" "$1"
}

@test "the harness sees zsh's own completion offer file names" {
  check_table <<'EOF2'
ls -x-|[-x-file]
cat no|[notes.txt]
EOF2
}

@test "git-cmt: options after one or two hyphens, git commit's once the options have ended" {
  check_table <<'EOF2'
git-cmt -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt --|[--S][--amend][--author][--bump][--changelog][--check][--check-range][--init][--next-version][--notes][--package][--pre][--retry]
git-cmt --a|[--amend][--author]
git-cmt -S|[-S]
git-cmt -S -a|[-amend][-author]
git-cmt -n|[-next-version][-notes]
git-cmt --b|[--bump]
git-cmt -amend=false -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -x|
git-cmt |
git-cmt fix --no-veri|[--no-verify]
git-cmt - --no-veri|[--no-verify]
git-cmt -- --no-veri|[--no-verify]
EOF2
}

@test "git cmt: zsh's git completion calls the function" {
  check_table <<'EOF2'
git cmt -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git cmt --|[--S][--amend][--author][--bump][--changelog][--check][--check-range][--init][--next-version][--notes][--package][--pre][--retry]
git cmt --au|[--author]
git -C . cmt -amend -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git cmt -S=true -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git cmt |
git cmt fix --no-veri|[--no-verify]
git cmt -- --no-veri|[--no-verify]
EOF2
}

@test "git cm: zsh's git completion offers cmt as a command" {
  check_table <<'EOF2'
git cm|[cmt]
EOF2
}

@test "each option is shown with the description of the tool's usage listing" {
  [[ -n ${GIT_CMT:-} ]] || skip "GIT_CMT names no built git-cmt"
  run env GIT_CMT_ZSH_SHOW=display zsh -f "$BATS_TEST_DIRNAME/complete.zsh" 'git-cmt -'
  [[ $status -eq 0 ]]
  local name description count=0
  while IFS=$'\t' read -r name description; do
    [[ $output =~ (^|$'\n')"$name"\ +--\ "$description"($'\n'|$) ]] || {
      echo "no '$name -- $description' in:"$'\n'"$output" >&2
      return 1
    }
    count=$((count + 1))
  done < <(usage_options)
  [[ $count -eq 13 && ${#lines[@]} -eq 13 ]]
}

@test "a file after -check and -changelog, a revision after -check-range, a package after -package, and git commit's words after the options" {
  git -c user.name=a -c user.email=a@b commit -q --allow-empty -m first
  git branch topic
  git tag @org/ui@1.0.0
  git tag @org/ui@1.1.0-rc.1
  git tag create-vite@9.1.2
  git tag note@draft
  git add notes.txt
  check_table <<'EOF2'
git-cmt -check no|[notes.txt]
git cmt --check no|[notes.txt]
git-cmt -check-range to|[topic]
git cmt -check-range master..to|[topic]
git-cmt -check x -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -changelog no|[notes.txt]
git cmt --changelog no|[notes.txt]
git-cmt -next-version -pre r|[rc]
git-cmt -changelog - -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
git-cmt -- --no-veri|[--no-verify]
git cmt -S -- --no-veri|[--no-verify]
git cmt -- no|[notes.txt]
git-cmt no|[notes.txt]
git cmt -amend no|[notes.txt]
git-cmt -package |[@org/ui][create-vite]
git-cmt --package c|[create-vite]
git cmt -bump -package |[@org/ui][create-vite]
git-cmt -package ui -|[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]
EOF2
}
