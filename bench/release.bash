# SPDX-License-Identifier: MIT
# The release figures of bench/run, which sources this file after its own
# sections (or alone, for bench/run --release): the changelog, the next
# version, a changelog file with nothing new, one release's notes and -bump
# with a large package-lock.json, over histories of 20,000,
# 100,000 and 1,000,000 commits that bench/make_history.cc writes through
# git fast-import, each against a baseline measured in the same run. It uses
# bench/run's variables and helpers (work, tool, build, quick, measure, peak,
# row, ratio, met, ms, mib, notes) and adds rows and notes to its table.
# shellcheck shell=bash disable=SC2154  # the variables of bench/run

make_history=$build/bench/make_history
tree_peak=$build/bench/tree_peak
release=$work/release
release_from=$PWD
mkdir -p "$release" "$work/home"
# The histories' git reads no configuration of this machine's user or
# system, and does no housekeeping in the background.
export HOME=$work/home GIT_CONFIG_NOSYSTEM=1

sizes=(20000 100000 1000000)
# The baseline git log writes into /dev/null without flushing after every
# commit, which it would do there (not a regular file): the faster baseline.
log_format='--format=%H%x00%P%x00%B'
git_log="GIT_FLUSH=0 git log '$log_format'"

# count N: N with thousands separated by commas.
count() { printf '%s' "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }

# tree_of RUNS COMMAND-LINE: the peak memory of the whole process tree of
# the command line, as bench/tree_peak.cc reports it: sets TREE to the
# largest sum of the peaks of processes alive together in KiB, the largest
# of RUNS runs, and TREE_DETAIL to the line with each process's peak in
# that run.
tree_of() {
  local runs=$1 i out kib
  TREE=0 TREE_DETAIL=""
  for (( i = 0; i < runs; ++i )); do
    out=$(bash -c "$2" 2>&1 >/dev/null | tail -n 2)
    kib=${out##*$'\n'}
    if (( kib > TREE )); then
      TREE=$kib
      TREE_DETAIL=${out%$'\n'*}
      TREE_DETAIL=${TREE_DETAIL#tree_peak: }
    fi
  done
}

# --- The histories -------------------------------------------------------------
echo "Release: generating the histories ..."
for n in "${sizes[@]}"; do
  repo=$release/h$n
  git init -q -b main "$repo"
  git -C "$repo" config gc.auto 0
  git -C "$repo" config maintenance.auto false
  git -C "$repo" remote add origin https://github.com/example/project.git
  start=$(date +%s.%N)
  (cd "$repo" && "$make_history" "$n")
  end=$(date +%s.%N)
  git -C "$repo" update-ref -d refs/heads/topic
  git -C "$repo" reset -q --hard
  graph=none
  if [[ -e $repo/.git/objects/info/commit-graph ||
        -d $repo/.git/objects/info/commit-graphs ]]; then
    graph=present
  fi
  last_tag=$(git -C "$repo" describe --tags --abbrev=0)
  notes+=("$(count "$n") commits: generated in \
$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f s", b - a }') by one \
git fast-import; $(git -C "$repo" tag | wc -l) tags (the last $last_tag, \
$(git -C "$repo" rev-list --count "$last_tag..HEAD") commits before HEAD), \
$(git -C "$repo" rev-list --count --merges HEAD) merges, \
$(du -sh "$repo/.git" | cut -f1) in .git, commit-graph: $graph.")
done

# Whether this git-cmt has the release modes at all; the baselines are
# measured either way.
has_modes=false
if (cd "$release/h20000" && "$tool" -changelog - >"$work/probe" 2>/dev/null) &&
  [[ -s $work/probe ]]; then
  has_modes=true
else
  notes+=("This git-cmt does not write a changelog (-changelog - failed or \
wrote nothing): only the baselines were measured.")
fi

# --- The whole changelog against git log ------------------------------------------
# At each size in the same rounds: the changelog into /dev/null, the git log
# of the same history, and (with the modes) a changelog file that is up to
# date already.
declare -A time_log time_changelog time_file tree_log tree_changelog
for n in 100000 1000000; do
  echo "Release: changelog of $(count "$n") commits ..."
  cd "$release/h$n" || exit
  rounds=5 runs=3
  if (( n == 1000000 )); then rounds=3 runs=1; fi
  if $has_modes; then
    rm -f CHANGELOG.md
    if ! "$tool" -changelog CHANGELOG.md >/dev/null 2>&1 ||
       [[ ! -s CHANGELOG.md ]]; then
      notes+=("-changelog CHANGELOG.md did not make the file at \
$(count "$n") commits; it was made from -changelog - instead.")
      "$tool" -changelog - >CHANGELOG.md
      "$tool" -changelog CHANGELOG.md >/dev/null 2>&1 || true
    fi
    cp CHANGELOG.md "$work/changelog-before"
    before=$(stat -c '%i %y' CHANGELOG.md)
    measure "changelog$n" "$rounds" "$runs" 0 \
      "'$tool' -changelog -" "$git_log" "'$tool' -changelog CHANGELOG.md"
    time_changelog[$n]=${MEDIAN[0]} time_log[$n]=${MEDIAN[1]}
    time_file[$n]=${MEDIAN[2]}
    # The processor time (user and system, of the command and the processes
    # it waits for) in the last round: what the wall time is when git-cmt
    # and its git log cannot run side by side on cores of their own.
    mapfile -t cpu < <(awk -F, 'NR > 1 { print $(NF - 3) + $(NF - 2) }' \
      "$work/changelog$n.csv")
    notes+=("$(count "$n") commits, processor time (user and system) in the \
last round: git-cmt -changelog - $(ms "${cpu[0]}"), git log $(ms "${cpu[1]}"), \
$(ratio "${cpu[0]}" "${cpu[1]}")x.")
    after=$(stat -c '%i %y' CHANGELOG.md)
    if cmp -s CHANGELOG.md "$work/changelog-before" && [[ $after == "$before" ]]
    then
      unchanged="unchanged, same inode and mtime"
    elif cmp -s CHANGELOG.md "$work/changelog-before"; then
      unchanged="the same bytes, but rewritten (inode and mtime $before, \
then $after)"
    else
      unchanged="CHANGED by runs with nothing new"
    fi
    "$tool" -changelog - >"$work/changelog-stdout" 2>/dev/null
    same="the same as"
    cmp -s CHANGELOG.md "$work/changelog-stdout" || same="not the same as"
    notes+=("$(count "$n") commits: the changelog is \
$(wc -c <"$work/changelog-stdout") bytes, $(wc -l <"$work/changelog-stdout") \
lines; CHANGELOG.md after $(( rounds * runs + 1 )) runs with nothing new: \
$unchanged; it is $same what -changelog - prints.")
    runs_tree=3
    (( n == 1000000 )) && runs_tree=1
    tree_of "$runs_tree" "'$tree_peak' '$tool' -changelog -"
    tree_changelog[$n]=$TREE
    notes+=("$(count "$n") commits, the changelog's process tree: \
$TREE_DETAIL.")
  else
    measure "changelog$n" "$rounds" "$runs" 0 "$git_log"
    time_log[$n]=${MEDIAN[0]}
  fi
  tree_of 1 "'$tree_peak' env GIT_FLUSH=0 git log '$log_format'"
  tree_log[$n]=$TREE
  cd "$release_from" || exit
done

for n in 100000 1000000; do
  if $has_modes; then
    r=$(ratio "${time_changelog[$n]}" "${time_log[$n]}")
    row "changelog, $(count "$n") commits" "$(ms "${time_changelog[$n]}")" \
      "$(ms "${time_log[$n]}") git log" "$r" "<= 1.5" "$(met "$r" 1.5)"
    r=$(ratio "${tree_changelog[$n]}" "${tree_log[$n]}")
    row "changelog memory (tree), $(count "$n")" \
      "$(mib "${tree_changelog[$n]}")" "$(mib "${tree_log[$n]}") git log" \
      "$r" "<= 1.5" "$(met "$r" 1.5)"
  else
    row "changelog, $(count "$n") commits" "-" \
      "$(ms "${time_log[$n]}") git log" "-" "<= 1.5" "-"
    row "changelog memory (tree), $(count "$n")" "-" \
      "$(mib "${tree_log[$n]}") git log" "-" "<= 1.5" "-"
  fi
done
if $has_modes; then
  r=$(ratio "${time_changelog[1000000]}" "${time_changelog[100000]}")
  row "changelog growth 100,000 -> 1,000,000" \
    "$(ms "${time_changelog[1000000]}")" "$(ms "${time_changelog[100000]}")" \
    "$r" "<= 12" "$(met "$r" 12)"
  for n in 100000 1000000; do
    r=$(ratio "${time_file[$n]}" "${time_changelog[$n]}")
    row "changelog file, nothing new, $(count "$n")" "$(ms "${time_file[$n]}")" \
      "$(ms "${time_changelog[$n]}") -changelog -" "$r" "<= 2" "$(met "$r" 2)"
  done
fi
notes+=("The git log baseline is \`git log $log_format\` with GIT_FLUSH=0, \
into /dev/null; its own growth from 100,000 to 1,000,000 commits is \
$(ratio "${time_log[1000000]}" "${time_log[100000]}")x. Memory \"(tree)\" is \
the largest sum of the peaks of the processes alive together \
(bench/tree_peak.cc): git-cmt and the gits it starts, at least the tree's \
true peak; git log alone is measured the same way.")

# --- The next version -------------------------------------------------------------------
echo "Release: next version at 1,000,000 commits ..."
cd "$release/h1000000" || exit
describe_log="git log --format=%B \"\$(git describe --tags --abbrev=0)..HEAD\""
next_ok=false
if $has_modes; then
  status=0
  next=$("$tool" -next-version 2>"$work/next-error") || status=$?
  if (( status == 0 )); then
    next_ok=true
    notes+=("-next-version at 1,000,000 commits printed $next (the last tag \
is $(git describe --tags --abbrev=0)).")
  else
    notes+=("-next-version at 1,000,000 commits exited $status: \
$(head -n 1 "$work/next-error")")
  fi
fi
if $next_ok; then
  measure next 5 5 1 "'$tool' -next-version" "$describe_log"
  r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
  row "-next-version, 1,000,000 commits" "$(ms "${MEDIAN[0]}")" \
    "$(ms "${MEDIAN[1]}") git describe + log" "$r" "<= 2" "$(met "$r" 2)"
else
  measure next 5 5 1 "$describe_log"
  row "-next-version, 1,000,000 commits" "-" \
    "$(ms "${MEDIAN[0]}") git describe + log" "-" "<= 2" "-"
fi
cd "$release_from" || exit

# --- One release's notes -------------------------------------------------------------
# -notes of the first release at 100,000 commits lists the whole history, as
# -changelog - does; that of the last release only what came after the one
# before it.
if $has_modes; then
  echo "Release: notes at 100,000 commits ..."
  cd "$release/h100000" || exit
  first_tag=$(git tag --merged HEAD | grep -E '^v?[0-9]+\.[0-9]+\.[0-9]+$' |
    sort -V | head -n 1)
  last_tag=$(git describe --tags --abbrev=0)
  measure notes 5 3 1 "'$tool' -notes $first_tag" "'$tool' -changelog -" \
    "'$tool' -notes $last_tag"
  r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
  row "-notes of the first release, 100,000" "$(ms "${MEDIAN[0]}")" \
    "$(ms "${MEDIAN[1]}") -changelog -" "$r" "<= 1.5" "$(met "$r" 1.5)"
  notes+=("-notes at 100,000 commits: of $first_tag (the first release, \
$("$tool" -notes "$first_tag" | wc -l) lines) $(ms "${MEDIAN[0]}"), of \
$last_tag (the last, $("$tool" -notes "$last_tag" | wc -l) lines) \
$(ms "${MEDIAN[2]}").")
  cd "$release_from" || exit
fi

# --- -bump with version files ------------------------------------------------------
# Two repositories with the same commits, one of them with a package.json
# and a tracked package-lock.json of 2 MB (6,300 packages, as npm writes
# them): the same -bump in each, both put back before every run.
if $has_modes; then
  echo "Release: -bump with a 2 MB package-lock.json ..."
  for kind in files plain; do
    repo=$release/bump-$kind
    git init -q -b main "$repo"
    cd "$repo" || exit
    git config user.name Bench
    git config user.email bench@example.com
    git config gc.auto 0
    if [[ $kind == files ]]; then
      printf '{\n  "name": "p",\n  "version": "1.0.0"\n}\n' > package.json
      awk 'BEGIN {
        printf "{\n  \"name\": \"p\",\n  \"version\": \"1.0.0\",\n"
        printf "  \"lockfileVersion\": 3,\n  \"requires\": true,\n"
        printf "  \"packages\": {\n    \"\": {\n      \"name\": \"p\",\n"
        printf "      \"version\": \"1.0.0\"\n    }"
        for (i = 0; i < 6300; i++) {
          printf ",\n    \"node_modules/package-%d\": {\n", i
          printf "      \"version\": \"1.%d.0\",\n", i % 50
          printf "      \"resolved\": \"https://registry.npmjs.org/package-%d/-/package-%d-1.%d.0.tgz\",\n", i, i, i % 50
          printf "      \"integrity\": \"sha512-%088d\",\n", i
          printf "      \"dependencies\": { \"version\": \"^1.0.0\" }\n    }"
        }
        printf "\n  }\n}\n"
      }' > package-lock.json
    else
      echo 'the same commits, no version files' > README
    fi
    git add -A
    git commit -q -m 'chore: start'
    for (( i = 0; i < 200; ++i )); do
      git commit -q --allow-empty -m "fix(part$((i % 7))): change $i"
    done
    git tag v1.0.0
    git commit -q --allow-empty -m 'feat(api): a new call'
    git branch -q base
  done
  lock_size=$(wc -c < "$release/bump-files/package-lock.json")
  reset="for r in '$release/bump-files' '$release/bump-plain'; do \
git -C \"\$r\" reset -q --hard base && \
git -C \"\$r\" tag -d v1.1.0 >/dev/null 2>&1; done; true"
  measure bump 5 10 1 --prepare "$reset" \
    "cd '$release/bump-files' && '$tool' -bump" \
    "cd '$release/bump-plain' && '$tool' -bump"
  r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
  row "-bump, 2 MB package-lock.json" "$(ms "${MEDIAN[0]}")" \
    "$(ms "${MEDIAN[1]}") -bump alone" "$r" "<= 1.2" "$(met "$r" 1.2)"
  (cd "$release/bump-files" && "$tool" -bump >/dev/null 2>&1)
  changed=$(git -C "$release/bump-files" diff --stat HEAD~1 -- \
    package-lock.json | tail -n 1)
  notes+=("-bump with version files: package-lock.json of $lock_size bytes \
(its top-level and packages[\"\"] versions written; $changed), \
package.json beside it; 202 commits, -bump releases v1.1.0 in both.")
  cd "$release_from" || exit
fi

# --- Against git-cliff ------------------------------------------------------------------
# git-cliff from npm, installed into the scratch directory and only
# measured: its whole changelog of the 20,000 commits with its built-in
# configuration, against git-cmt's. Timed is the program that the package
# ships; its npm command is a Node.js script that starts it.
cliff=$release/git-cliff
if command -v npm >/dev/null && command -v node >/dev/null &&
  mkdir "$cliff" &&
  npm install --silent --no-audit --no-fund --prefix "$cliff" git-cliff \
    >/dev/null 2>&1 &&
  cliff_bin=$(find "$cliff/node_modules" -path '*/git-cliff-*/bin/git-cliff' \
    -type f | head -n 1) && [[ -x $cliff_bin ]]; then
  echo "Release: against git-cliff ..."
  cd "$release/h20000" || exit
  cliff_version=$("$cliff_bin" --version | awk '{ print $NF }')
  # Three rounds of one run each, so that both take turns through the
  # minute or so that git-cliff needs.
  cliff_runs=1
  if $has_modes; then
    measure cliff 3 "$cliff_runs" 0 "'$cliff_bin'" "'$tool' -changelog -"
    cliff_time=${MEDIAN[0]} ours=${MEDIAN[1]}
    tree_of 3 "'$tree_peak' '$tool' -changelog -"
    ours_tree=$TREE
  else
    measure cliff 3 "$cliff_runs" 0 "'$cliff_bin'"
    cliff_time=${MEDIAN[0]}
  fi
  # Through its npm command, so that the Node.js script that starts the
  # program is seen too; the program's own peak is the figure.
  tree_of 1 "'$tree_peak' '$cliff/node_modules/.bin/git-cliff'"
  cliff_tree=$(printf '%s\n' "$TREE_DETAIL" |
    sed -n 's/.*\[git-cliff\(\] \| [^]]*\] \)\([0-9]*\) KiB.*/\2/p')
  [[ -n $cliff_tree ]] || cliff_tree=$TREE
  notes+=("git-cliff $cliff_version, whole changelog of 20,000 commits with \
its built-in configuration: $(ms "$cliff_time"), peak $(mib "$cliff_tree"); \
through its npm command the tree is $(mib "$TREE") ($TREE_DETAIL). It \
skips the commits it cannot parse (the merges and those not in the \
convention) with a warning.")
  if $has_modes; then
    r=$(ratio "$cliff_time" "$ours")
    row "changelog against git-cliff $cliff_version, 20,000" "$(ms "$ours")" \
      "$(ms "$cliff_time") git-cliff" "${r}x faster" ">= 50x faster" \
      "$(awk -v r="$r" 'BEGIN { print (r >= 50 ? "yes" : "no") }')"
    r=$(ratio "$ours_tree" "$cliff_tree")
    row "changelog memory against git-cliff" "$(mib "$ours_tree")" \
      "$(mib "$cliff_tree") git-cliff" "$r" "<= 0.2" "$(met "$r" 0.2)"
  else
    row "changelog against git-cliff $cliff_version, 20,000" "-" \
      "$(ms "$cliff_time") git-cliff" "-" ">= 50x faster" "-"
    row "changelog memory against git-cliff" "-" \
      "$(mib "$cliff_tree") git-cliff" "-" "<= 0.2" "-"
  fi
  cd "$release_from" || exit
else
  notes+=("git-cliff was not measured: node and npm are needed to install \
it, and the install must succeed.")
fi
