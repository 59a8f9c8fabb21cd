# SPDX-License-Identifier: MIT
# bash completion for git-cmt, run as "git-cmt" or as "git cmt".
#
# Installed as share/bash-completion/completions/git-cmt, bash-completion
# loads it the first time "git-cmt" is completed, and git's own completion
# asks bash-completion for it the first time "git cmt" is completed. With
# another prefix, or without bash-completion, source this file from ~/.bashrc
# (after git's completion, if that is sourced by hand).
#
# The options are offered after one hyphen, or two when the word starts with
# "--"; a file after -check and -changelog, a revision or range after
# -check-range, the usual identifiers after -pre, the version tags that
# HEAD reaches after -notes and the names of the packages that the tags
# show after -package (see __git_cmt_packages).
# The first argument that is not an option, "-" or "--" ends the options:
# from there on the words are for `git commit`, and they are completed as
# git's own completion completes `git commit` (file names, when git's
# completion cannot be found).

# __git_cmt_complete FIRST: fills COMPREPLY with what completes the word
# $cur, the tool's arguments before it being words[FIRST] to words[cword-1];
# the caller sets cur, words and cword. Option names come without a trailing
# space; git's completion functions add one to their words themselves.
__git_cmt_complete() {
  local i hyphens name value=""
  COMPREPLY=()
  for ((i = $1; i < cword; i++)); do
    if [[ -n $value ]]; then
      value=""
      continue
    fi
    case ${words[i]} in
      - | --)
        __git_cmt_git_commit "$((i + 1))"
        return
        ;;
      -check | --check | -check-range | --check-range | -changelog | --changelog | \
        -pre | --pre | -notes | --notes | -package | --package)
        value=${words[i]#-}
        ;;
      -*) ;;
      *)
        __git_cmt_git_commit "$i"
        return
        ;;
    esac
  done
  case $value in
    -check | check | -changelog | changelog) __git_cmt_files ;;
    -check-range | check-range) __git_cmt_revisions ;;
    -pre | pre) mapfile -t COMPREPLY < <(compgen -W "alpha beta next rc" -- "$cur") ;;
    -notes | notes)
      mapfile -t COMPREPLY < <(compgen -W "$(git tag --merged HEAD 2>/dev/null)" -- "$cur")
      ;;
    -package | package)
      mapfile -t COMPREPLY < <(compgen -W "$(__git_cmt_packages)" -- "$cur")
      ;;
  esac
  [[ -n $value ]] && return
  case $cur in
    --*) hyphens=-- ;;
    -*) hyphens=- ;;
    *)
      # A word that is no option is the first for git commit.
      __git_cmt_git_commit "$cword"
      return
      ;;
  esac
  for name in amend S author check check-range init retry changelog next-version bump \
    pre notes package; do
    if [[ $hyphens$name == "$cur"* ]]; then
      COMPREPLY+=("$hyphens$name")
    fi
  done
}

# __git_cmt_packages: the names of the packages that have been released on
# their own, one a line, read from the tags rather than from the workspace:
# the tool has no mode that lists its packages, and reading the name of
# every package.json or Cargo.toml under the workspace's globs is too much
# for a shell on each Tab. Such a package is tagged NAME@VERSION
# (create-vite@9.1.2, @org/ui@1.0.0), so each tag whose last "@" is followed
# by a digit gives the NAME before that "@". A package that was never
# released, or whose tag-prefix is another ("v"), is not offered; given a
# name it does not know, the tool lists the workspace's packages.
__git_cmt_packages() {
  git tag --list '*@*' 2>/dev/null | sed -n 's/^\(.*\)@[0-9][^@]*$/\1/p' | sort -u
}

# __git_cmt_has_git_completion: succeeds when git's completion functions are
# there, loading them through bash-completion if need be.
__git_cmt_has_git_completion() {
  declare -F _git_commit >/dev/null && return 0
  declare -F __load_completion >/dev/null && __load_completion git
  declare -F _git_commit >/dev/null
}

# __git_cmt_git_commit START: completes $cur as `git commit` completes it,
# its arguments being words[START] on.
__git_cmt_git_commit() {
  if __git_cmt_has_git_completion; then
    local prev=${words[cword - 1]}
    (($1 == cword)) && prev=commit
    _git_commit
  else
    __git_cmt_files
  fi
}

# __git_cmt_files: file names.
__git_cmt_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

# __git_cmt_revisions: revisions, and ranges of two, as git log takes them.
__git_cmt_revisions() {
  if __git_cmt_has_git_completion; then
    __git_complete_revlist
  else
    mapfile -t COMPREPLY < <(compgen -W \
      "HEAD $(git for-each-ref --format='%(refname:short)' 2>/dev/null)" \
      -- "$cur")
  fi
}

# "git cmt": git's completion calls _git_cmt with cur, words, cword and
# __git_cmd_idx (the index of "cmt") set, and completes with -o nospace, so
# each option carries its own trailing space.
_git_cmt() {
  __git_cmt_complete $((${__git_cmd_idx:-1} + 1))
  local i
  for i in "${!COMPREPLY[@]}"; do
    [[ ${COMPREPLY[i]} == *" " || -d ${COMPREPLY[i]} ]] ||
      COMPREPLY[i]+=" "
  done
}

# "git-cmt": the command's own completion function. The words are taken
# from the line up to the cursor, split at blanks only, since COMP_WORDS
# would also split "-amend=false" at its "=". bash adds the space after a
# word itself here, so the one git's functions add goes.
__git_cmt_command() {
  local line=${COMP_LINE:0:COMP_POINT} cur="" cword
  local -a words
  read -r -a words <<<"$line"
  if [[ $line == *[[:blank:]] ]]; then
    cword=${#words[@]}
  else
    cword=$((${#words[@]} - 1))
    cur=${words[cword]}
  fi
  __git_cmt_complete 1
  local i
  for i in "${!COMPREPLY[@]}"; do
    COMPREPLY[i]=${COMPREPLY[i]% }
  done
}

complete -F __git_cmt_command git-cmt
