#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The release tarball ($GIT_CMT_TARBALL, git-cmt-VERSION-linux-CPU.tar.gz)
# unpacked as the README says, into a scratch prefix, and used from there as
# a user would: `git cmt` found on PATH commits, `git cmt --help` opens the
# manual page (`man -L zh_CN git-cmt` the Chinese one), and bash, zsh and fish complete `git cmt -` from the files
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

load ../prefix

setup() {
  setup_user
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

  expect_prefix_files "${GIT_CMT_STATIC:-ON}" git-cmt.1.gz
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
  grep -q '^toml++/toml\.h, of the Debian package libtomlplusplus-dev$' "$notices"
  grep -q '^rapidjson/reader\.h, of the Debian package rapidjson-dev$' "$notices"
}

@test "git cmt runs the unpacked git-cmt: the author notice, and a commit from piped answers" {
  expect_git_cmt_works
}

@test "git cmt --help opens the unpacked manual page, and man -L zh_CN the Chinese one, which man finds through PATH" {
  expect_manual_found git-cmt.1.gz
}

@test "bash, zsh and fish complete git cmt from the files under the prefix" {
  run bash --norc --noprofile -c '
    source /usr/share/bash-completion/completions/git
    source "$PREFIX/share/bash-completion/completions/git-cmt"
    COMP_WORDS=(git cmt -) COMP_CWORD=2 COMP_LINE="git cmt -" COMP_POINT=9
    __git_func_wrap __git_main
    printf "[%s]" "${COMPREPLY[@]}"'
  [[ $status -eq 0 && $output == '[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]' ]]

  run env GIT_CMT_FPATH="$PREFIX/share/zsh/vendor-completions" \
    zsh -f "$BATS_TEST_DIRNAME/../completion/complete.zsh" 'git cmt -'
  [[ $status -eq 0 && $output == '[-S][-amend][-author][-bump][-changelog][-check][-check-range][-init][-next-version][-notes][-package][-pre][-retry]' ]]

  run env XDG_DATA_DIRS="$PREFIX/share" fish -c 'complete -C "git cmt --a"'
  [[ $status -eq 0 && $(cut -f 1 <<<"$output" | LC_ALL=C sort | paste -sd ' ') == '--amend --author' ]]
}
