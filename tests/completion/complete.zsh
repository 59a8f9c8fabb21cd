#!/usr/bin/env zsh
# SPDX-License-Identifier: MIT
# complete.zsh LINE: types LINE and a Tab into an interactive zsh on a
# pseudo-terminal (zsh/zpty) whose fpath starts with $GIT_CMT_FPATH, if that
# is set, and prints every word that the completion offered, sorted, each in
# brackets.
# A wrapper around the compadd builtin writes down the words that each call
# adds, after zsh's own matching against the word under the cursor. With
# GIT_CMT_ZSH_SHOW=display it prints, one a line, the strings shown for them
# in the listing instead (the option and its description).
# GIT_CMT_ZSH_COMPDUMP names the file where compinit keeps what it found in
# fpath, so that only the first of several runs takes its two seconds.
# Exits 3 when zsh did not complete the line.
emulate -L zsh
setopt no_unset
zmodload zsh/zpty

local line=$1 out i
local scratch=$(mktemp -d)
trap 'zpty -d complete 2>/dev/null; rm -rf $scratch' EXIT
# The interactive zsh finds these in its environment.
export GIT_CMT_ZSH_CAPTURE=$scratch/capture GIT_CMT_ZSH_SHOW=${GIT_CMT_ZSH_SHOW:-words}
export GIT_CMT_ZSH_COMPDUMP=${GIT_CMT_ZSH_COMPDUMP:-$scratch/zcompdump}
: >$GIT_CMT_ZSH_CAPTURE
cat >$scratch/setup <<'SETUP'
PS1='<ready>' RPS1=''
bindkey -e
fpath=(${GIT_CMT_FPATH:-} $fpath)
autoload -Uz compinit
compinit -u -d $GIT_CMT_ZSH_COMPDUMP
# Tab runs the completion as usual, and notes that it ran.
complete-and-note() {
  print -r -- '<ran>' >>$GIT_CMT_ZSH_CAPTURE
  _main_complete "$@"
}
zle -C complete-and-note complete-word complete-and-note
bindkey '^I' complete-and-note
compadd() {
  # Calls that only ask which words would match add nothing.
  if (( ${@[(I)-[OAD]]} )); then
    builtin compadd "$@"
    return
  fi
  local -a added
  builtin compadd -O added "$@"
  if [[ $GIT_CMT_ZSH_SHOW == display ]]; then
    local d=${@[(i)-d]}  # -d NAME: the array of the strings shown
    (( d >= $# )) || print -rl -- ${(P)${@[d+1]}} >>$GIT_CMT_ZSH_CAPTURE
  else
    (( $#added == 0 )) || print -rl -- $added >>$GIT_CMT_ZSH_CAPTURE
  fi
  builtin compadd "$@"
}
SETUP

zpty complete zsh -f -i
zpty -w complete "source ${(q)scratch}/setup"
# zsh drops what is typed before its line editor first starts, so the line
# is typed only once the prompt is there.
zpty -r complete out '*<ready>*'
zpty -w -n complete "$line"$'\t'
# Ctrl-U empties the line; zsh reads it only after the completion ended.
zpty -w -n complete $'\C-u'
zpty -w complete 'print -r -- END >>$GIT_CMT_ZSH_CAPTURE'
for (( i = 0; i < 400; i++ )); do
  [[ $(tail -n 1 $GIT_CMT_ZSH_CAPTURE) == END ]] && break
  zpty -r -t complete out || sleep 0.05
done
if [[ $(tail -n 1 $GIT_CMT_ZSH_CAPTURE) != END ]]; then
  print -u2 "zsh did not finish completing '$line'"
  exit 3
fi
if ! grep -qx '<ran>' $GIT_CMT_ZSH_CAPTURE; then
  print -u2 "zsh did not complete '$line'"
  exit 3
fi
local -a words=(${(f)"$(grep -vx -e '<ran>' -e END $GIT_CMT_ZSH_CAPTURE)"})
if [[ $GIT_CMT_ZSH_SHOW == display ]]; then
  print -rl -- $words
else
  local word
  for word in ${(ou)words}; do print -rn -- "[$word]"; done
fi
