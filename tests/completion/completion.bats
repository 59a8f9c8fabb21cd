#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The bash completion of git-cmt (contrib/completion/git-cmt.bash, path in
# $GIT_CMT_COMPLETION), driven the way bash drives it: COMP_WORDS,
# COMP_CWORD, COMP_LINE and COMP_POINT are set for a command line, the
# function that `complete -p` names for the command is called, and COMPREPLY
# is read back. Each line is completed in a new bash that has loaded the
# completion code in one of three ways:
#
#   plain   the file sourced alone (completes "git-cmt")
#   git     git's own completion sourced, then the file (as from ~/.bashrc)
#   loader  only bash-completion, which finds the file, installed as
#           "git-cmt" in a completions directory, when it is first needed

: "${BATS_TEST_TIMEOUT:=60}"

GIT_COMPLETION=/usr/share/bash-completion/completions/git
BASH_COMPLETION=/usr/share/bash-completion/bash_completion

load helpers

setup() {
  [[ -f ${GIT_CMT_COMPLETION:-} ]] || {
    echo "GIT_CMT_COMPLETION names no file: '${GIT_CMT_COMPLETION:-}'" >&2
    return 1
  }
  mkdir -p "$BATS_TEST_TMPDIR/share/bash-completion/completions" \
    "$BATS_TEST_TMPDIR/repo"
  cp "$GIT_CMT_COMPLETION" \
    "$BATS_TEST_TMPDIR/share/bash-completion/completions/git-cmt"
  cd "$BATS_TEST_TMPDIR/repo"
}

# The bash code that completes the line in $LINE with the cursor at its end
# and prints every COMPREPLY entry in brackets, so that a trailing space
# shows. COMP_WORDS is split as bash splits it: at blanks, with "=" and ":"
# each a word of its own.
COMPLETE_LINE='
  COMP_LINE=$LINE
  COMP_POINT=${#LINE}
  COMP_WORDS=()
  read -r -a blank_words <<<"$LINE"
  for word in "${blank_words[@]}"; do
    while [[ $word =~ ^([^=:]*)([=:])(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      word=${BASH_REMATCH[3]}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))

  command=${COMP_WORDS[0]}
  if ! spec=$(complete -p "$command" 2>/dev/null); then
    _completion_loader "$command"  # what bash-completion has `complete -D` do
    spec=$(complete -p "$command")
  fi
  [[ $spec =~ -F\ ([^ ]+) ]] || exit 2
  COMPREPLY=()
  "${BASH_REMATCH[1]}" "$command" "${COMP_WORDS[COMP_CWORD]}" \
    "${COMP_WORDS[COMP_CWORD-1]}"
  for reply in "${COMPREPLY[@]}"; do printf "[%s]" "$reply"; done
'

# complete_line MODE LINE: prints the completions of LINE in a new bash that
# loaded the completion code as MODE says.
complete_line() {
  local load
  case $1 in
    plain) load='source "$GIT_CMT_COMPLETION"' ;;
    git) load='source "$GIT_COMPLETION"; source "$GIT_CMT_COMPLETION"' ;;
    loader) load='source "$BASH_COMPLETION"' ;;
  esac
  LINE=$2 GIT_COMPLETION=$GIT_COMPLETION BASH_COMPLETION=$BASH_COMPLETION \
    XDG_DATA_DIRS="$BATS_TEST_TMPDIR/share" \
    BASH_COMPLETION_USER_DIR="$BATS_TEST_TMPDIR/user" \
    bash --norc --noprofile -c "$load; $COMPLETE_LINE"
}

@test "git-cmt: options after one or two hyphens, git commit's once the options have ended" {
  check_table plain <<'EOF'
git-cmt -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt --|[--amend][--S][--author][--check][--check-range][--init][--retry][--changelog][--next-version][--bump][--pre][--notes][--package]
git-cmt --a|[--amend][--author]
git-cmt -S|[-S]
git-cmt -S -a|[-amend][-author]
git-cmt -amend=false -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt -x|
git-cmt |
git-cmt fix -|
git-cmt - -|
git-cmt -- -|
EOF
}

@test "git cmt: git's completion calls _git_cmt, which adds the trailing space" {
  check_table git <<'EOF'
git cmt -|[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]
git cmt --|[--amend ][--S ][--author ][--check ][--check-range ][--init ][--retry ][--changelog ][--next-version ][--bump ][--pre ][--notes ][--package ]
git cmt --au|[--author ]
git -C . cmt -amend -|[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]
git cmt -S=true -|[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]
git cmt fix -|
git cmt -- -|
EOF
}

@test "bash-completion loads the installed file for git-cmt and for git cmt" {
  check_table loader <<'EOF'
git-cmt -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt --am|[--amend]
git cmt -|[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]
git cmt --a|[--amend ][--author ]
EOF
}

@test "the options for checking, -retry and releasing; a file after -check and -changelog, a revision after -check-range, a package after -package" {
  git init -q -b main .
  git -c user.name=a -c user.email=a@b commit -q --allow-empty -m first
  git branch topic
  git tag v1.0.0
  git tag x1
  # The packages' tags: the name before the last "@" of one that a version
  # follows, each name once.
  git tag @org/ui@1.0.0
  git tag @org/ui@1.1.0-rc.1
  git tag create-vite@9.1.2
  git tag note@draft
  touch message.txt
  check_table plain <<'EOF2'
git-cmt -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt --c|[--check][--check-range][--changelog]
git-cmt -r|[-retry]
git-cmt -n|[-next-version][-notes]
git-cmt --b|[--bump]
git-cmt -changelog m|[message.txt]
git-cmt -changelog - -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt -check m|[message.txt]
git-cmt --check -|
git-cmt -check message.txt -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
git-cmt -check-range t|[topic]
git-cmt -check=x -check-range m|[main]
git-cmt -bump -pre r|[rc]
git-cmt -notes v|[v1.0.0]
git-cmt -p|[-pre][-package]
git-cmt -package |[@org/ui][create-vite]
git-cmt --package c|[create-vite]
git-cmt -bump -package @|[@org/ui]
git-cmt -package ui -|[-amend][-S][-author][-check][-check-range][-init][-retry][-changelog][-next-version][-bump][-pre][-notes][-package]
EOF2
  check_table git <<'EOF2'
git cmt --check-r|[--check-range ]
git cmt -check m|[message.txt ]
git cmt --changelog m|[message.txt ]
git cmt -next|[-next-version ]
git cmt -bump -|[-amend ][-S ][-author ][-check ][-check-range ][-init ][-retry ][-changelog ][-next-version ][-bump ][-pre ][-notes ][-package ]
git cmt -check-range t|[topic ]
git cmt -check-range main..t|[main..topic ]
git cmt -next-version --pre |[alpha ][beta ][next ][rc ]
git cmt --pa|[--package ]
git cmt -changelog - -package |[@org/ui ][create-vite ]
EOF2
}

@test "after the options, the words are completed as git commit's" {
  git init -q -b main .
  git -c user.name=a -c user.email=a@b commit -q --allow-empty -m first
  touch changed.txt other.txt
  git add changed.txt
  check_table git <<'EOF2'
git cmt -- --no-veri|[--no-verify ]
git cmt -S -- --ame|[--amend ]
git cmt -- ch|[changed.txt ]
git cmt path --ame|[--amend ]
EOF2
  check_table loader <<'EOF2'
git-cmt -- --no-veri|[--no-verify]
git-cmt -amend ch|[changed.txt]
git cmt -- --no-veri|[--no-verify ]
EOF2
  # Without git's completion, file names.
  check_table plain <<'EOF2'
git-cmt -- o|[other.txt]
EOF2
}
