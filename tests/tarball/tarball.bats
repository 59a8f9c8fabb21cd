#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The release tarball ($GIT_CMT_TARBALL, git-cmt-VERSION-linux-CPU.tar.gz)
# unpacked as the README says, into a scratch prefix, and used from there as
# a user would: `git cmt` found on PATH commits, `git cmt --help` opens the
# manual page, and bash, zsh and fish complete `git cmt -` from the files
# under the prefix. With GIT_CMT_STATIC=ON (the default) the program must be
# linked statically, as the release build links it, so that it runs on any
# Linux distribution, and carry the notices of the libraries linked in.

: "${BATS_TEST_TIMEOUT:=120}"

setup_file() {
  [[ -f ${GIT_CMT_TARBALL:-} ]] || {
    echo "GIT_CMT_TARBALL names no file: '${GIT_CMT_TARBALL:-}'" >&2
    return 1
  }
  PREFIX=$BATS_FILE_TMPDIR/prefix
  export PREFIX
  mkdir -p "$PREFIX"
  tar -xzf "$GIT_CMT_TARBALL" -C "$PREFIX" --strip-components=1
}

# Every test: a fresh repository with one staged file, its own HOME and no
# system configuration, and a PATH where the prefix comes first and no other
# git-cmt can be found.
setup() {
  SOURCE_DIR="$BATS_TEST_DIRNAME/../.."
  export HOME="$BATS_TEST_TMPDIR/home" GIT_CONFIG_NOSYSTEM=1
  export PATH="$PREFIX/bin:/usr/bin:/bin"
  export GIT_AUTHOR_NAME='A U Thor' GIT_AUTHOR_EMAIL=author@example.com
  export GIT_COMMITTER_NAME='C O Mitter' GIT_COMMITTER_EMAIL=committer@example.com
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  unset MANPATH MANOPT GIT_DIR GIT_WORK_TREE XDG_DATA_DIRS
  mkdir -p "$HOME" "$TMPDIR" "$BATS_TEST_TMPDIR/repo"
  cd "$BATS_TEST_TMPDIR/repo"
  git init -q
  echo one >a.txt
  git add a.txt
}

@test "one directory named after the tarball, holding the install prefix's files and nothing else" {
  local name=${GIT_CMT_TARBALL##*/}
  name=${name%.tar.gz}
  [[ $name =~ ^git-cmt-[0-9]+\.[0-9]+\.[0-9]+-linux-[a-z0-9_]+$ ]]
  run tar -tzf "$GIT_CMT_TARBALL"
  [[ $status -eq 0 ]]
  local entry
  for entry in "${lines[@]}"; do
    [[ $entry == "$name/"* ]] || {
      echo "outside $name/: $entry" >&2
      return 1
    }
  done

  local notices=()
  [[ ${GIT_CMT_STATIC:-ON} != ON ]] ||
    notices=("$PREFIX/share/doc/git-cmt/THIRD-PARTY-NOTICES")
  run find "$PREFIX" -type f
  [[ $(sort <<<"$output") == "$(printf '%s\n' "$PREFIX/bin/git-cmt" \
    "$PREFIX/share/bash-completion/completions/git-cmt" \
    "$PREFIX/share/doc/git-cmt/LICENSE" \
    "$PREFIX/share/doc/git-cmt/README.md" "${notices[@]}" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish" \
    "$PREFIX/share/man/man1/git-cmt.1.gz" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt")" ]]
  [[ -x $PREFIX/bin/git-cmt ]]
  cmp "$SOURCE_DIR/LICENSE" "$PREFIX/share/doc/git-cmt/LICENSE"
  cmp "$SOURCE_DIR/README.md" "$PREFIX/share/doc/git-cmt/README.md"
  cmp "$SOURCE_DIR/doc/git-cmt.1" <(gzip -dc "$PREFIX/share/man/man1/git-cmt.1.gz")
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.bash" \
    "$PREFIX/share/bash-completion/completions/git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/_git-cmt" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt-git.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish"
}

@test "the program is linked statically: no interpreter, no shared library" {
  [[ ${GIT_CMT_STATIC:-ON} == ON ]] || skip "a build with GIT_CMT_STATIC=${GIT_CMT_STATIC}"
  run readelf -l -d "$PREFIX/bin/git-cmt"
  [[ $status -eq 0 ]]
  [[ $output != *'program interpreter'* && $output != *'(NEEDED)'* ]]
}

@test "the notices of the libraries linked in: the C library's licence among them" {
  [[ ${GIT_CMT_STATIC:-ON} == ON ]] || skip "a build with GIT_CMT_STATIC=${GIT_CMT_STATIC}"
  local notices=$PREFIX/share/doc/git-cmt/THIRD-PARTY-NOTICES
  grep -q '^libc\.a, of the Debian package libc6-dev$' "$notices"
  # Debian's copyright file of libc6-dev names the licence's full text, which
  # must follow.
  grep -q '^/usr/share/common-licenses/LGPL-2\.1$' "$notices"
  grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$notices"
  grep -q 'libstdc++\.a.*, of the Debian packages\? .*libstdc++-[0-9]*-dev' "$notices"
}

@test "git cmt runs the unpacked git-cmt: the author notice, and a commit from piped answers" {
  [[ $(command -v git-cmt) == "$PREFIX/bin/git-cmt" ]]
  run git cmt -author
  [[ $status -eq 0 ]]
  [[ ${lines[0]} == 'welcome to our website '* ]]

  run git cmt <<<$'feat\nui\nadd the list view\nshows every entry\n\n#12'
  [[ $status -eq 0 ]]
  [[ $(git log -1 --format=%B) == $'feat(ui): add the list view\n\nshows every entry\n\nCloses fix #12' ]]
  [[ -z $(ls -A "$TMPDIR") ]]
}

@test "git cmt --help opens the unpacked manual page, which man finds through PATH" {
  run man -w git-cmt
  [[ $status -eq 0 && $output == "$PREFIX/share/man/man1/git-cmt.1.gz" ]]

  run env MANPAGER=cat PAGER=cat GIT_PAGER=cat MANWIDTH=100 git cmt --help
  [[ $status -eq 0 ]]
  [[ ${lines[0]} == GIT-CMT\(1\)* ]]
  [[ $output == *'EXIT STATUS'* && $output == *'MIT License'* ]]
}

@test "bash, zsh and fish complete git cmt from the files under the prefix" {
  run bash --norc --noprofile -c '
    source /usr/share/bash-completion/completions/git
    source "$PREFIX/share/bash-completion/completions/git-cmt"
    COMP_WORDS=(git cmt -) COMP_CWORD=2 COMP_LINE="git cmt -" COMP_POINT=9
    __git_func_wrap __git_main
    printf "[%s]" "${COMPREPLY[@]}"'
  [[ $status -eq 0 && $output == '[-amend ][-S ][-author ]' ]]

  run env GIT_CMT_FPATH="$PREFIX/share/zsh/vendor-completions" \
    zsh -f "$BATS_TEST_DIRNAME/../completion/complete.zsh" 'git cmt -'
  [[ $status -eq 0 && $output == '[-S][-amend][-author]' ]]

  run env XDG_DATA_DIRS="$PREFIX/share" fish -c 'complete -C "git cmt --a"'
  [[ $status -eq 0 && $(cut -f 1 <<<"$output" | LC_ALL=C sort | paste -sd ' ') == '--amend --author' ]]
}
