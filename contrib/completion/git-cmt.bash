# SPDX-License-Identifier: MIT
# bash completion for git-cmt, run as "git-cmt" or as "git cmt".
#
# Installed as share/bash-completion/completions/git-cmt, bash-completion
# loads it the first time "git-cmt" is completed, and git's own completion
# asks bash-completion for it the first time "git cmt" is completed. With
# another prefix, or without bash-completion, source this file from ~/.bashrc
# (after git's completion, if that is sourced by hand).
#
# Only options are offered: -amend, -S and -author, or their two-hyphen forms
# when the word starts with "--". The first argument that is not an option,
# "-" or "--" ends the options, and nothing is offered after it.

# __git_cmt_options FIRST: fills COMPREPLY with the options that complete the
# word $cur, the tool's arguments before it being words[FIRST] to
# words[cword-1]; the caller sets cur, words and cword.
__git_cmt_options() {
  local i hyphens name
  COMPREPLY=()
  for ((i = $1; i < cword; i++)); do
    case ${words[i]} in
      - | --) return ;;
      -*) ;;
      *) return ;;
    esac
  done
  case $cur in
    --*) hyphens=-- ;;
    -*) hyphens=- ;;
    *) return ;;
  esac
  for name in amend S author; do
    if [[ $hyphens$name == "$cur"* ]]; then
      COMPREPLY+=("$hyphens$name")
    fi
  done
}

# "git cmt": git's completion calls _git_cmt with cur, words, cword and
# __git_cmd_idx (the index of "cmt") set, and completes with -o nospace, so
# each option carries its own trailing space.
_git_cmt() {
  __git_cmt_options $((${__git_cmd_idx:-1} + 1))
  local i
  for i in "${!COMPREPLY[@]}"; do
    COMPREPLY[i]+=" "
  done
}

# "git-cmt": the command's own completion function. The words are taken
# from the line up to the cursor, split at blanks only, since COMP_WORDS
# would also split "-amend=false" at its "=".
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
  __git_cmt_options 1
}

complete -F __git_cmt_command git-cmt
