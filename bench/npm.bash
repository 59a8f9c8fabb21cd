# SPDX-License-Identifier: MIT
# The npm figures of bench/run, which sources this file after the hook's
# figures and the commitlint install (its measure, peak, row, notes, $work,
# $build, $peak_rss, $work/hook-message and $commitlint). tools/npm-pack
# makes the packages; two scratch projects install them offline from the
# tarballs, one as npm normally does (the install script puts the executable
# in place of the launcher) and one with --ignore-scripts (the launcher runs
# it through Node). Each times git-cmt -check on the hook's message, as a
# commit-msg hook runs it.

echo "npm packages ..."
npm_work=$work/npm
mkdir "$npm_work"
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  notes+=("The npm packages were not measured: node and npm are needed.")
  return 0
fi
if ! tools/npm-pack "$npm_work/packed" >"$npm_work/pack.log" 2>&1; then
  notes+=("The npm packages were not measured: tools/npm-pack failed \
($(tail -n 1 "$npm_work/pack.log")).")
  return 0
fi
npm_platform=$(node -p 'process.platform + "-" + process.arch')
npm_main=("$npm_work"/packed/git-cmt-[0-9]*.tgz)
npm_native=("$npm_work"/packed/git-cmt-"$npm_platform"-*.tgz)
# npm_install DIR ARGUMENT...: an empty project in DIR, and npm install there.
npm_install() {
  local dir=$1
  shift
  mkdir "$dir"
  printf '{"name": "bench", "version": "1.0.0", "private": true}\n' \
    >"$dir/package.json"
  (cd "$dir" && npm_config_cache="$npm_work/cache" npm install --offline \
    --no-audit --no-fund --loglevel=error "$@" "${npm_main[0]}" \
    "${npm_native[0]}" >/dev/null)
}
npm_install "$npm_work/normal"
npm_install "$npm_work/launcher" --ignore-scripts
bin=$npm_work/normal/node_modules/.bin/git-cmt
launcher=$npm_work/launcher/node_modules/.bin/git-cmt
native=$npm_work/normal/node_modules/git-cmt-$npm_platform/bin/git-cmt
(
  cd "$work/check-repo"
  export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
  measure npm 7 100 10 -N "'$bin' -check '$work/hook-message'" \
    "'$native' -check '$work/hook-message'" \
    "'$launcher' -check '$work/hook-message'" "node -e 0"
  printf '%s\n' "${MEDIAN[@]}" >"$work/npm.medians"
)
mapfile -t MEDIAN <"$work/npm.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "npm install: .bin/git-cmt -check" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") the executable" "$r" "<= 1.1" "$(met "$r" 1.1)"
r=$(ratio "${MEDIAN[2]}" "${MEDIAN[3]}")
row "--ignore-scripts: the launcher" "$(ms "${MEDIAN[2]}")" \
  "$(ms "${MEDIAN[3]}") node -e 0" "$r" "<= 1.3" "$(met "$r" 1.3)"
notes+=("After a normal npm install, node_modules/.bin/git-cmt is $(file -bL \
"$bin" | cut -d, -f1-2); installed with --ignore-scripts it is the Node \
launcher, which costs one Node start-up ($(node --version)).")

# commitlint as its users run it in a hook: npx --no -- commitlint --edit,
# in the project where the commitlint block above installed it.
if [[ -x $commitlint/node_modules/.bin/commitlint ]]; then
  (
    cd "$commitlint"
    measure npx 3 10 1 -N "'$bin' -check '$work/hook-message'" \
      "npx --no -- commitlint --edit '$work/hook-message'"
    printf '%s\n' "${MEDIAN[@]}" >"$work/npx.medians"
  )
  mapfile -t MEDIAN <"$work/npx.medians"
  r=$(ratio "${MEDIAN[1]}" "${MEDIAN[0]}")
  row "npm .bin hook against npx commitlint" "$(ms "${MEDIAN[0]}")" \
    "$(ms "${MEDIAN[1]}") npx commitlint" "${r}x faster" ">= 100x faster" \
    "$(awk -v r="$r" 'BEGIN { print (r >= 100 ? "yes" : "no") }')"
  bin_m=$(peak "cd '$work/check-repo' && HOME='$work/home' \
GIT_CONFIG_NOSYSTEM=1 '$peak_rss' '$bin' -check '$work/hook-message'")
  # npx runs commitlint in a process of its own: the whole tree counts.
  npx_m=0
  for _ in 1 2 3; do
    kib=$( (cd "$commitlint" && "$build/bench/tree_peak" npx --no -- \
      commitlint --edit "$work/hook-message") 2>&1 >/dev/null | tail -n 1)
    (( kib > npx_m )) && npx_m=$kib
  done
  r=$(ratio "$bin_m" "$npx_m")
  row "npm .bin hook memory against npx commitlint" "$(mib "$bin_m")" \
    "$(mib "$npx_m") npx commitlint" "$r" "<= 0.05" "$(met "$r" 0.05)"
  notes+=("npx commitlint's memory is that of its whole process tree \
(bench/tree_peak.cc): npm's npx and the commitlint that it starts.")
else
  notes+=("npx commitlint was not measured: commitlint was not installed.")
fi
