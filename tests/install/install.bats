#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# `cmake --install` of the build tree ($GIT_CMT_BUILD_DIR, with
# $CMAKE_COMMAND) into a scratch prefix, and the installed copy used as a
# user would: `git cmt` found on PATH and `git cmt --help` opening the manual
# page. (tests/completion/ loads the completion from such a prefix.)

: "${BATS_TEST_TIMEOUT:=120}"

setup_file() {
  PREFIX="$BATS_FILE_TMPDIR/prefix"
  export PREFIX
  # A static build installs the notices of the libraries it holds parts of.
  STATIC=$(sed -n 's/^GIT_CMT_STATIC:BOOL=//p' "$GIT_CMT_BUILD_DIR/CMakeCache.txt")
  export STATIC
  "${CMAKE_COMMAND:-cmake}" --install "$GIT_CMT_BUILD_DIR" --prefix "$PREFIX" \
    >"$BATS_FILE_TMPDIR/install.log"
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
  unset MANPATH MANOPT GIT_DIR GIT_WORK_TREE
  mkdir -p "$HOME" "$TMPDIR" "$BATS_TEST_TMPDIR/repo"
  cd "$BATS_TEST_TMPDIR/repo"
  git init -q
  echo one >a.txt
  git add a.txt
}

@test "the program, the manual page, the completions and the documents, and nothing else, are installed" {
  [[ -x $PREFIX/bin/git-cmt ]]
  cmp "$SOURCE_DIR/doc/git-cmt.1" "$PREFIX/share/man/man1/git-cmt.1"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.bash" \
    "$PREFIX/share/bash-completion/completions/git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/_git-cmt" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt-git.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish"
  cmp "$SOURCE_DIR/README.md" "$PREFIX/share/doc/git-cmt/README.md"
  cmp "$SOURCE_DIR/LICENSE" "$PREFIX/share/doc/git-cmt/LICENSE"
  local notices=()
  [[ $STATIC != ON ]] || notices=("$PREFIX/share/doc/git-cmt/THIRD-PARTY-NOTICES")
  run find "$PREFIX" -type f
  [[ $(sort <<<"$output") == "$(printf '%s\n' "$PREFIX/bin/git-cmt" \
    "$PREFIX/share/bash-completion/completions/git-cmt" \
    "$PREFIX/share/doc/git-cmt/LICENSE" \
    "$PREFIX/share/doc/git-cmt/README.md" "${notices[@]}" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish" \
    "$PREFIX/share/man/man1/git-cmt.1" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt")" ]]
}

@test "git cmt runs the installed git-cmt: the author notice, and a commit" {
  run git cmt -author
  [[ $status -eq 0 ]]
  [[ ${lines[0]} == 'welcome to our website '* ]]

  run git cmt <<<$'2\ncore\nhandle empty input\n\n\n#12'
  [[ $status -eq 0 ]]
  [[ $(git log -1 --format=%B) == $'fix(core): handle empty input\n\nCloses fix #12' ]]
  [[ -z $(ls -A "$TMPDIR") ]]
}

@test "git cmt --help opens the installed manual page, which man finds through PATH" {
  run man -w git-cmt
  [[ $status -eq 0 && $output == "$PREFIX/share/man/man1/git-cmt.1" ]]

  run env MANPAGER=cat PAGER=cat GIT_PAGER=cat MANWIDTH=100 git cmt --help
  [[ $status -eq 0 ]]
  [[ ${lines[0]} == GIT-CMT\(1\)* ]]
  [[ $output == *'git-cmt - write a conventional commit message'* ]]
  [[ $output == *'EXIT STATUS'* ]]
}
