#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# git as the oracle of release membership: randomized histories (a fixed
# seed, so every run makes the same ones) written with git fast-import, and
# for each release of `-changelog -` the commits it lists compared with what
# `git rev-list` gives for it; likewise the pre-releases above the releases,
# the unreleased commits and -next-version. The hand-written histories of release.bats hold a few
# shapes each; these hold the rule as a whole.

load helpers

: "${BATS_TEST_TIMEOUT:=300}"

setup() {
  setup_isolation
}

# make_history SEED: the history random-history makes for SEED, in the
# (empty) repository, and in $SHOWS.ids the commits that show, and in
# $SHOWS those with what each calls for.
make_history() {
  local stream="$BATS_TEST_TMPDIR/stream" bumps="$BATS_TEST_TMPDIR/bumps"
  "$BATS_TEST_DIRNAME/random-history" "$1" "$stream" "$bumps"
  git fast-import --quiet --export-marks="$BATS_TEST_TMPDIR/marks" < "$stream"
  git reset -q --hard master
  join <(sort "$bumps") <(sort "$BATS_TEST_TMPDIR/marks") |
    awk '{ print $3, $2 }' > "$SHOWS"
  cut -d' ' -f1 "$SHOWS" > "$SHOWS.ids"
}

# check_history SEED: the changelog and the next version of the history
# made with SEED agree with git.
check_history() {
  SHOWS="$BATS_TEST_TMPDIR/shows"
  make_history "$1"
  local releases=() pres=() r raw="$BATS_TEST_TMPDIR/raw" expected="$BATS_TEST_TMPDIR/expected"
  mapfile -t releases < <(git tag --merged HEAD | grep -E '^v[0-9]+\.[0-9]+\.[0-9]+$' |
    sort -t. -k1.2,1n -k2,2n -k3,3n)
  # The pre-releases above the highest release, lowest first: not released
  # yet, each a section of its own.
  local top=v0.0.-1
  ((${#releases[@]} == 0)) || top=${releases[-1]}
  mapfile -t pres < <(git tag --merged HEAD |
    grep -E '^v[0-9]+\.[0-9]+\.[0-9]+-rc\.[0-9]+$' |
    awk -F'[.-]' -v top="$top" '
      BEGIN { split(substr(top, 2), t, ".") }
      { v = substr($1, 2)
        if (v > t[1] || (v == t[1] && ($2 > t[2] || ($2 == t[2] && $3 > t[3]))))
          print v, $2, $3, $5, $0 }' |
    sort -k1,1n -k2,2n -k3,3n -k4,4n | cut -d' ' -f5)
  # What git gives each release, the lower ones left out, newest first.
  {
    echo '== 未发布'
    git rev-list HEAD --not "${releases[@]}" "${pres[@]}" --
    for ((r = ${#pres[@]} - 1; r >= 0; r--)); do
      echo "== ${pres[r]}"
      git rev-list "${pres[r]}" --not "${releases[@]}" "${pres[@]:0:r}" --
    done
    for ((r = ${#releases[@]} - 1; r >= 0; r--)); do
      echo "== ${releases[r]}"
      git rev-list "${releases[r]}" --not "${releases[@]:0:r}" --
    done
  } > "$raw"
  # As lines "SECTION" and "SECTION ID" of the commits that show, the
  # unreleased section only when one does.
  awk 'FNR == NR { bump[$1] = $2; next }
       /^== / { section = $2; if (section != "未发布") print section; next }
       $1 in bump { if (section == "未发布" && !seen++) print section
                    print section, substr($1, 1, 7) }' "$SHOWS" "$raw" > "$expected"
  run_cmt '' -changelog -
  expect_status 0
  awk '/^## / { section = $2; print section; next }
       /^- / && match($0, /\([0-9a-f]+\)$/) {
         print section, substr($0, RSTART + 1, RLENGTH - 2) }' "$OUT" > "$BATS_TEST_TMPDIR/actual"
  # The sections in the same order, each with the same commits.
  if ! diff -u <(grep -v ' ' "$expected") <(grep -v ' ' "$BATS_TEST_TMPDIR/actual") ||
    ! diff -u <(sort -u "$expected") <(sort -u "$BATS_TEST_TMPDIR/actual"); then
    echo "history of seed $1: the changelog's releases differ from git's (- git, + changelog)"
    return 1
  fi

  # -next-version: the highest bump of the unreleased commits (those of the
  # pre-releases among them), from the highest release.
  local bump major=0 minor=0 patch=0 want=''
  bump=$(awk 'FNR == NR { bump[$1] = $2; next }
              /^== / { unreleased = $2 == "未发布" || $2 ~ /-rc\./; next }
              unreleased && bump[$1] > max { max = bump[$1] } END { print max + 0 }' "$SHOWS" "$raw")
  if ((${#releases[@]} > 0)); then
    IFS=. read -r major minor patch <<< "${releases[-1]#v}"
  fi
  if ((bump == 3 && major == 0)); then bump=2; fi
  case $bump in
    3) want="v$((major + 1)).0.0" ;;
    2) want="v$major.$((minor + 1)).0" ;;
    1) want="v$major.$minor.$((patch + 1))" ;;
  esac
  run_cmt '' -next-version
  if [[ -z $want ]]; then
    expect_status 1
  elif [[ $status != 0 || $(cat "$OUT") != "$want" ]]; then
    echo "history of seed $1: -next-version says $(cat "$OUT") (status $status), git's commits call for $want"
    return 1
  fi
}

@test "thirty random histories: each release lists what git rev-list gives it, the unreleased commits and the next version likewise" {
  local h
  for ((h = 1; h <= 30; h++)); do
    rm -rf "$REPO" && git init -q "$REPO" && cd "$REPO"
    check_history $((7919 * h))
  done
}
