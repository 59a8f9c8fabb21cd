# SPDX-License-Identifier: MIT
# The figures of a workspace whose packages are released each on its own,
# sourced by bench/run after the release figures (or alone, for bench/run
# --packages): one package's changelog on vite's real history against git
# log of the package's path, and -next-version of every package of a
# workspace of 50 packages and 100,000 commits (bench/make_history.cc)
# against git log --name-only of the same history. vite's history is
# ../shared/histories/vite.fi.xz from the project's root; its figure is
# skipped when that file is not there. It uses bench/run's variables and
# helpers (work, tool, build, measure, row, ratio, met, ms, notes).
# shellcheck shell=bash disable=SC2154  # the variables of bench/run

packages_work=$work/packages
mkdir -p "$packages_work" "$work/home"

# cpu_note NAME WHAT...: a note of the processor time (user and system, of
# the command and the processes it waits for) of each command in the last
# round of measure NAME, WHAT naming them in order.
cpu_note() {
  local name=$1 i text=""
  shift
  local -a cpu
  mapfile -t cpu < <(awk -F, 'NR > 1 { print $(NF - 3) + $(NF - 2) }' \
    "$work/$name.csv")
  for (( i = 1; i <= $#; ++i )); do
    text+="${text:+, }${!i} $(ms "${cpu[i - 1]}")"
  done
  echo "processor time (user and system) in the last round: $text, \
$(ratio "${cpu[0]}" "${cpu[1]}")x"
}

# said FILE: what a command wrote on stderr, kept in FILE, on one line.
said() {
  if [[ -s $1 ]]; then
    echo "git-cmt says on stderr: $(tr '\n' ' ' <"$1" | sed 's/ $//')"
  else
    echo "git-cmt says nothing on stderr"
  fi
}

# new_repository DIR: an empty repository at DIR where git starts no
# housekeeping of its own while it is timed.
new_repository() {
  git init -q -b main "$1"
  git -C "$1" config gc.auto 0
  git -C "$1" config maintenance.auto false
}

# --- One package's changelog on vite's history ------------------------------------
# vite's own team file would list its core package, tagged v8.2.0, and
# plugin-legacy, tagged plugin-legacy@8.2.3; create-vite is found in the
# pnpm workspace, with the tags create-vite@9.1.2 that its name gives.
vite_history=$PWD/../shared/histories/vite.fi.xz
vite_log="GIT_FLUSH=0 git log --format=%H --full-history --no-merges -- \
packages/create-vite"
if [[ -f $vite_history ]]; then
  echo "Packages: vite's history ..."
  vite=$packages_work/vite
  (
    export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
    new_repository "$vite"
    xz -dc "$vite_history" | git -C "$vite" fast-import --quiet
    git -C "$vite" checkout -q main
    cd "$vite" || exit 1
    # Left out of the history, in the work tree, where git-cmt reads it.
    printf '%s\n' '[workspace]' 'independent = true' '' '[[packages]]' \
      'path = "packages/vite"' 'tag-prefix = "v"' '' '[[packages]]' \
      'path = "packages/plugin-legacy"' 'tag-prefix = "plugin-legacy@"' \
      >.git-cmt.toml
    status=0
    "$tool" -changelog - -package create-vite >"$work/vite-changelog" \
      2>"$work/vite-changelog.err" || status=$?
    if (( status != 0 )) || [[ ! -s $work/vite-changelog ]]; then
      echo "git-cmt -changelog - -package create-vite exited $status on \
vite's history: $(head -n 1 "$work/vite-changelog.err")" >&2
      exit 1
    fi
    measure vite 5 10 2 "'$tool' -changelog - -package create-vite" \
      "$vite_log"
    printf '%s\n' "${MEDIAN[@]}" >"$work/vite.medians"
    printf '%s\n' "$(cpu_note vite "git-cmt" "git log")" \
      "$(git rev-list --count HEAD) commits, \
$(git rev-list --count --no-merges HEAD -- packages/create-vite) of them \
(merges left out) change packages/create-vite, $(git tag -l 'create-vite@*' |
        wc -l) tags create-vite@*; the changelog is \
$(wc -l <"$work/vite-changelog") lines, and $(said "$work/vite-changelog.err")" \
      >"$work/vite.notes"
  ) || exit 1
  mapfile -t MEDIAN <"$work/vite.medians"
  r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
  row "one package's changelog, vite" "$(ms "${MEDIAN[0]}")" \
    "$(ms "${MEDIAN[1]}") git log -- PATH" "$r" "<= 1.5" "$(met "$r" 1.5)"
  mapfile -t vite_notes <"$work/vite.notes"
  notes+=("vite's history, \`git-cmt -changelog - -package create-vite\` \
against \`$vite_log\`: ${vite_notes[1]}; ${vite_notes[0]}.")
else
  echo "Packages: vite's history is not at $vite_history; skipped."
  row "one package's changelog, vite" "-" "-" "-" "<= 1.5" "-"
  notes+=("One package's changelog on vite's history was not measured: \
$vite_history is not there.")
fi

# --- The next version of every package ----------------------------------------------
echo "Packages: next version of 50 packages, 100,000 commits ..."
workspace=$packages_work/workspace
(
  export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
  new_repository "$workspace"
  cd "$workspace" || exit 1
  start=$(date +%s.%N)
  "$build/bench/make_history" 100000 50
  end=$(date +%s.%N)
  git update-ref -d refs/heads/topic
  git reset -q --hard
  status=0
  "$tool" -next-version >"$work/workspace-next" \
    2>"$work/workspace-next.err" || status=$?
  if (( status != 0 )); then
    echo "git-cmt -next-version exited $status in the workspace: \
$(head -n 1 "$work/workspace-next.err")" >&2
    exit 1
  fi
  measure workspace_next 3 3 1 "'$tool' -next-version" \
    "GIT_FLUSH=0 git log --name-only"
  printf '%s\n' "${MEDIAN[@]}" >"$work/workspace-next.medians"
  printf '%s\n' "$(cpu_note workspace_next "git-cmt" "git log")" \
    "generated in $(awk -v a="$start" -v b="$end" \
      'BEGIN { printf "%.1f s", b - a }') by one git fast-import, \
$(git tag | wc -l) tags, $(git rev-list --count --merges HEAD) merges, \
$(du -sh .git | cut -f1) in .git; -next-version printed \
$(wc -l <"$work/workspace-next") tags (the first \
$(head -n 1 "$work/workspace-next"), the last \
$(tail -n 1 "$work/workspace-next")); \
$(said "$work/workspace-next.err")" \
    >"$work/workspace-next.notes"
) || exit 1
mapfile -t MEDIAN <"$work/workspace-next.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "-next-version, 50 packages, 100,000" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") git log --name-only" "$r" "<= 2" "$(met "$r" 2)"
mapfile -t workspace_notes <"$work/workspace-next.notes"
notes+=("The workspace of 50 packages and 100,000 commits \
(bench/make_history.cc), \`git-cmt -next-version\` against \
\`GIT_FLUSH=0 git log --name-only\`: ${workspace_notes[1]}; \
${workspace_notes[0]}.")
