# SPDX-License-Identifier: MIT
# What the install test and the tarball test check alike, on git-cmt laid out
# under $PREFIX as an install prefix: a user's setting, the files, and git cmt
# used from there.

# run --separate-stderr keeps git cmt --help's standard error apart.
bats_require_minimum_version 1.5.0

# setup_user: a fresh repository with one staged file, its own HOME and no
# system configuration, a UTF-8 locale (C.UTF-8, which every Debian has)
# whatever the machine's, and a PATH where the prefix comes first and no
# other git-cmt can be found.
setup_user() {
  SOURCE_DIR="$BATS_TEST_DIRNAME/../.."
  export LC_ALL=C.UTF-8
  unset LANG LANGUAGE LC_CTYPE LC_MESSAGES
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

# expect_prefix_files STATIC MANUAL: the prefix holds the program, the
# manual pages as MANUAL (their name under share/man/man1 and
# share/man/zh_CN/man1), the three completions and the documents, the same as
# in the sources, and nothing else; with STATIC ON also the notices of the
# libraries linked in.
expect_prefix_files() {
  local static=$1 manual=$2 source page
  [[ -x $PREFIX/bin/git-cmt ]]
  for source in git-cmt.1:man1 git-cmt.zh_CN.1:zh_CN/man1; do
    page=$PREFIX/share/man/${source#*:}/$manual
    if [[ $manual == *.gz ]]; then
      cmp "$SOURCE_DIR/doc/${source%:*}" <(gzip -dc "$page")
    else
      cmp "$SOURCE_DIR/doc/${source%:*}" "$page"
    fi
  done
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.bash" \
    "$PREFIX/share/bash-completion/completions/git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/_git-cmt" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish"
  cmp "$SOURCE_DIR/contrib/completion/git-cmt-git.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish"
  cmp "$SOURCE_DIR/README.md" "$PREFIX/share/doc/git-cmt/README.md"
  cmp "$SOURCE_DIR/README.zh-CN.md" "$PREFIX/share/doc/git-cmt/README.zh-CN.md"
  cmp "$SOURCE_DIR/LICENSE" "$PREFIX/share/doc/git-cmt/LICENSE"
  local notices=()
  [[ $static != ON ]] || notices=("$PREFIX/share/doc/git-cmt/THIRD-PARTY-NOTICES")
  run find "$PREFIX" -type f
  [[ $(sort <<<"$output") == "$(printf '%s\n' "$PREFIX/bin/git-cmt" \
    "$PREFIX/share/bash-completion/completions/git-cmt" \
    "$PREFIX/share/doc/git-cmt/LICENSE" \
    "$PREFIX/share/doc/git-cmt/README.md" \
    "$PREFIX/share/doc/git-cmt/README.zh-CN.md" "${notices[@]}" \
    "$PREFIX/share/fish/vendor_completions.d/git-cmt.fish" \
    "$PREFIX/share/fish/vendor_conf.d/git-cmt.fish" \
    "$PREFIX/share/man/man1/$manual" \
    "$PREFIX/share/man/zh_CN/man1/$manual" \
    "$PREFIX/share/zsh/vendor-completions/_git-cmt")" ]]
}

# expect_git_cmt_works: git cmt runs the git-cmt under the prefix: the author
# notice, and a commit from piped answers that leaves no file behind.
expect_git_cmt_works() {
  [[ $(command -v git-cmt) == "$PREFIX/bin/git-cmt" ]]
  run git cmt -author
  [[ $status -eq 0 ]]
  [[ ${lines[0]} == 'welcome to our website '* ]]

  run git cmt <<<$'feat\nui\nadd the list view\nshows every entry\n\n#12'
  [[ $status -eq 0 ]]
  [[ $(git log -1 --format=%B) == $'feat(ui): add the list view\n\nshows every entry\n\nCloses fix #12' ]]
  [[ -z $(ls -A "$TMPDIR") ]]
}

# expect_manual_found MANUAL: man finds the page under the prefix through
# PATH, and git cmt --help opens it, with no word on standard error: in a
# UTF-8 locale all of it, in the C and POSIX locales (whose character set
# has no Chinese) all but its Chinese text, after a line that tells how to
# see that too. man -L zh_CN finds and shows the Chinese page the same way
# (in the C locale only the line that tells how to read it), and so does
# git cmt --help in a Chinese session, LANG=zh_CN.UTF-8, with the locale
# made in a scratch directory (LOCPATH), as the machine need not have it.
expect_manual_found() {
  run man -w git-cmt
  [[ $status -eq 0 && $output == "$PREFIX/share/man/man1/$1" ]]

  local locale page hint='LC_ALL=C.UTF-8 man git-cmt'
  for locale in C.UTF-8 C POSIX; do
    run --separate-stderr env LC_ALL="$locale" MANPAGER=cat PAGER=cat \
      GIT_PAGER=cat MANWIDTH=100 git cmt --help
    [[ $status -eq 0 && -z $stderr ]] || {
      echo "LC_ALL=$locale: status $status, standard error: $stderr" >&2
      return 1
    }
    [[ ${lines[0]} == GIT-CMT\(1\)* ]]
    [[ $output == *'git-cmt - write a conventional commit message'* ]]
    [[ $output == *'EXIT STATUS'* && $output == *'MIT License'* ]]
    page=$(tr -s ' \n' '  ' <<<"$output")
    if [[ $locale == C.UTF-8 ]]; then
      [[ $output == *'[1] feat:'*'新的功能'* && $page != *"$hint"* ]]
    else
      [[ $output != *'新的功能'* && $page == *"$hint"* ]]
    fi
  done

  run man -L zh_CN -w git-cmt
  [[ $status -eq 0 && $output == "$PREFIX/share/man/zh_CN/man1/$1" ]]
  hint='LC_ALL=C.UTF-8 man -L zh_CN git-cmt'
  for locale in C.UTF-8 C; do
    run --separate-stderr env LC_ALL="$locale" MANPAGER=cat PAGER=cat \
      MANWIDTH=80 man -L zh_CN git-cmt
    [[ $status -eq 0 && -z $stderr ]] || {
      echo "man -L zh_CN, LC_ALL=$locale: status $status, standard error: $stderr" >&2
      return 1
    }
    [[ ${lines[0]} == GIT-CMT\(1\)* ]]
    page=$(tr -s ' \n' '  ' <<<"$output")
    if [[ $locale == C.UTF-8 ]]; then
      [[ $output == *'git-cmt - 通过简短的问答'* && $output == *'退出状态'* ]]
      [[ $output == *'MIT 许可证'* && $page != *"$hint"* ]]
    else
      [[ $page == *"$hint"* && $output != *'退出状态'* ]]
    fi
  done

  mkdir -p "$BATS_TEST_TMPDIR/locale"
  localedef -i zh_CN -f UTF-8 "$BATS_TEST_TMPDIR/locale/zh_CN.UTF-8"
  run --separate-stderr env -u LC_ALL LOCPATH="$BATS_TEST_TMPDIR/locale" \
    LANG=zh_CN.UTF-8 MANPAGER=cat PAGER=cat GIT_PAGER=cat MANWIDTH=80 \
    git cmt --help
  [[ $status -eq 0 && -z $stderr ]] || {
    echo "LANG=zh_CN.UTF-8: status $status, standard error: $stderr" >&2
    return 1
  }
  [[ ${lines[0]} == GIT-CMT\(1\)* && $output == *'git-cmt - 通过简短的问答'* ]]
}
