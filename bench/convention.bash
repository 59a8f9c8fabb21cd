# SPDX-License-Identifier: MIT
# The team's convention, sourced by bench/run after its message checks:
# reading a megabyte header with a reading at every ")" against an ordinary
# one, the commit-msg hook under a .git-cmt.toml of 11 types and 30 scopes
# against one git config run, the first question at a terminal with that
# file against without it, and the executable's size.
# shellcheck shell=bash disable=SC2154  # $work, $tool ... are bench/run's

echo "The team's convention ..."
mkdir "$work/team-repo"
(
  cd "$work/team-repo"
  export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
  git init -q -b main .
  git config user.name Bench
  # A megabyte header of the shape "feat( ): ): ): ..." and an ordinary one
  # of the same size.
  LC_ALL=C awk 'BEGIN {
    line = "feat("; while (length(line) < 1048576) line = line " ): "
    print line > "'"$work"'/header-1m-readings"
    line = "feat(core): "; while (length(line) < 1048576) line = line "abc "
    print line > "'"$work"'/header-1m-plain"
  }'
  # The header of many readings is refused (its scope, ' ', has white space
  # at its ends) once it is read: -i lets hyperfine time a run that fails.
  measure huge_header 5 10 2 -N -i \
    "'$tool' -check '$work/header-1m-readings'" \
    "'$tool' -check '$work/header-1m-plain'"
  printf '%s\n' "${MEDIAN[@]}" >"$work/huge.medians"

  # The team's file: the eight, three of its own, thirty scopes.
  {
    for t in feat fix docs style refactor perf test chore ci build deps; do
      printf '[[types]]\nname = "%s"\ndescription = "类型 %s"\n' "$t" "$t"
      printf 'changelog = "类型 %s"\nbump = "patch"\n\n' "$t"
    done
    printf '[scope]\nrequired = true\nothers = false\nvalues = ['
    for i in $(seq 1 30); do printf '"范围%d", ' "$i"; done
    printf '"core"]\n\n[header]\nmax-length = 100\n'
  } >.git-cmt.toml
  printf 'feat(core): add the list view\n\nThe body.\n' >"$work/team-message"
  measure team_hook 7 100 10 -N "'$tool' -check '$work/team-message'" \
    "git config user.name"
  printf '%s\n' "${MEDIAN[@]}" >"$work/team-hook.medians"
  TERM=xterm-256color measure team_pty 7 50 5 -N \
    "'$pty_until' '(必填): ' '$tool'"
  printf '%s\n' "${MEDIAN[@]}" >"$work/team-pty.medians"
  mv .git-cmt.toml "$work/team.toml"
  TERM=xterm-256color measure plain_pty 7 50 5 -N \
    "'$pty_until' '(必填): ' '$tool'"
  printf '%s\n' "${MEDIAN[@]}" >"$work/plain-pty.medians"
)
mapfile -t MEDIAN <"$work/huge.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "-check of a 1 MB header of many readings" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") a plain 1 MB header" "$r" "<= 2" "$(met "$r" 2)"
mapfile -t MEDIAN <"$work/team-hook.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "hook with 11 types and 31 scopes" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") git config user.name" "$r" "<= 1.0" "$(met "$r" 1.0)"
mapfile -t team_pty <"$work/team-pty.medians"
mapfile -t plain_pty <"$work/plain-pty.medians"
r=$(ratio "${team_pty[0]}" "${plain_pty[0]}")
row "first question on a pty with the file" "$(ms "${team_pty[0]}")" \
  "$(ms "${plain_pty[0]}") without it" "$r" "<= 1.1" "$(met "$r" 1.1)"
notes+=("The static executable is $(stat -c %s "$tool") bytes.")
