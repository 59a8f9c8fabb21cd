#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# git as the oracle of release membership: randomized histories (a fixed
# seed, so every run makes the same ones) written with git fast-import, and
# for each release of `-changelog -` the commits it lists compared with what
# `git rev-list` gives for it; likewise the pre-releases above the releases,
# the unreleased commits and -next-version; and so for each package of an
# independent workspace, whose commits are those git lists under its path.
# The hand-written histories of release.bats hold a few shapes each; these
# hold the rule as a whole.

load helpers

: "${BATS_TEST_TIMEOUT:=300}"

setup() {
  setup_isolation
}

# make_history SEED [PACKAGES]: the history random-history makes for SEED
# (of a workspace, whose packages it writes to the file PACKAGES, when
# given), in the (empty) repository, and in $SHOWS.ids the commits that
# show, and in $SHOWS those with what each calls for, and in $TAGS the
# tags that HEAD reaches.
make_history() {
  local stream="$BATS_TEST_TMPDIR/stream" bumps="$BATS_TEST_TMPDIR/bumps"
  "$BATS_TEST_DIRNAME/random-history" "$1" "$stream" "$bumps" ${2:+"$2"}
  git fast-import --quiet --export-marks="$BATS_TEST_TMPDIR/marks" < "$stream"
  git reset -q --hard master
  TAGS="$BATS_TEST_TMPDIR/tags"
  git tag --merged HEAD > "$TAGS"
  join <(sort "$bumps") <(sort "$BATS_TEST_TMPDIR/marks") |
    awk '{ print $3, $2 }' > "$SHOWS"
  cut -d' ' -f1 "$SHOWS" > "$SHOWS.ids"
}

# check_releases SEED PREFIX [PACKAGE PATHSPEC...]: the changelog of the
# history made with SEED, for the version tags PREFIX<version>, agrees with
# git, and so does the next version, which is left in WANT ('' for none),
# and, when PREFIX is $NOTES_OF, the notes of the highest release. With PACKAGE, the changelog and the next
# version are the workspace's package of that name alone, and its commits
# those that git lists with the PATHSPECs.
check_releases() {
  local seed=$1 prefix=$2 package=${3:-} opts=() specs=() args=()
  if [[ -n $package ]]; then
    opts=(--full-history --no-merges) specs=("${@:4}") args=(-package "$package")
  fi
  local of="history of seed $seed${package:+, package $package}"
  local releases=() pres=() r raw="$BATS_TEST_TMPDIR/raw" expected="$BATS_TEST_TMPDIR/expected"
  # The version tags of the releases, lowest first, then the pre-releases
  # above the highest, lowest first: not released yet, each a section of
  # its own.
  local tag
  while read -r r tag; do
    if [[ $r == R ]]; then releases+=("$tag"); else pres+=("$tag"); fi
  done < <(awk -v p="$prefix" 'index($0, p) == 1 {
      v = substr($0, length(p) + 1)
      if (v ~ /^[0-9]+\.[0-9]+\.[0-9]+$/) { split(v, n, "."); print n[1], n[2], n[3], 1, 0, $0 }
      if (v ~ /^[0-9]+\.[0-9]+\.[0-9]+-rc\.[0-9]+$/) { split(v, n, /[.-]/); print n[1], n[2], n[3], 0, n[5], $0 }
    }' "$TAGS" | sort -k1,1n -k2,2n -k3,3n -k4,4n -k5,5n |
    awk '{ tag[NR] = $6; stable[NR] = $4; if ($4) top = NR }
         END { for (i = 1; i <= NR; i++) if (stable[i]) print "R", tag[i]; else if (i > top) print "P", tag[i] }')
  # What git gives each release, the lower ones left out, newest first.
  {
    echo '== 未发布'
    git rev-list "${opts[@]}" HEAD --not "${releases[@]}" "${pres[@]}" -- "${specs[@]}"
    for ((r = ${#pres[@]} - 1; r >= 0; r--)); do
      echo "== ${pres[r]}"
      git rev-list "${opts[@]}" "${pres[r]}" --not "${releases[@]}" "${pres[@]:0:r}" -- "${specs[@]}"
    done
    for ((r = ${#releases[@]} - 1; r >= 0; r--)); do
      echo "== ${releases[r]}"
      git rev-list "${opts[@]}" "${releases[r]}" --not "${releases[@]:0:r}" -- "${specs[@]}"
    done
  } > "$raw"
  # As lines "SECTION" and "SECTION ID" of the commits that show, the
  # unreleased section only when one does.
  awk 'FNR == NR { bump[$1] = $2; next }
       /^== / { section = $2; if (section != "未发布") print section; next }
       $1 in bump { if (section == "未发布" && !seen++) print section
                    print section, substr($1, 1, 7) }' "$SHOWS" "$raw" > "$expected"
  run_cmt '' -changelog - "${args[@]}"
  expect_status 0
  awk '/^## / { section = $2; print section; next }
       /^- / && match($0, /\([0-9a-f]+\)$/) {
         print section, substr($0, RSTART + 1, RLENGTH - 2) }' "$OUT" > "$BATS_TEST_TMPDIR/actual"
  # The sections in the same order, each with the same commits.
  if ! diff -u <(grep -v ' ' "$expected") <(grep -v ' ' "$BATS_TEST_TMPDIR/actual") ||
    ! diff -u <(sort -u "$expected") <(sort -u "$BATS_TEST_TMPDIR/actual"); then
    echo "$of: the changelog's releases differ from git's (- git, + changelog)"
    return 1
  fi

  # -notes of the highest release, when PREFIX is $NOTES_OF: the commits of
  # its section.
  if [[ $prefix == "${NOTES_OF:-}" ]] && ((${#releases[@]} > 0)); then
    run_cmt '' -notes "${releases[-1]}"
    expect_status 0
    if ! diff -u <(awk -v s="${releases[-1]}" '$1 == s && NF == 2 { print $2 }' "$expected" | sort -u) \
      <(sed -n 's/^- .*(\([0-9a-f]*\))$/\1/p' "$OUT" | sort -u); then
      echo "$of: -notes ${releases[-1]} differs from git (- git, + notes)"
      return 1
    fi
  fi

  # -next-version: the highest bump of the unreleased commits (those of the
  # pre-releases among them), from the highest release.
  local bump major=0 minor=0 patch=0
  bump=$(awk 'FNR == NR { bump[$1] = $2; next }
              /^== / { unreleased = $2 == "未发布" || $2 ~ /-rc\./; next }
              unreleased && bump[$1] > max { max = bump[$1] } END { print max + 0 }' "$SHOWS" "$raw")
  if ((${#releases[@]} > 0)); then
    IFS=. read -r major minor patch <<< "${releases[-1]#"$prefix"}"
  fi
  if ((bump == 3 && major == 0)); then bump=2; fi
  case $bump in
    3) WANT="$prefix$((major + 1)).0.0" ;;
    2) WANT="$prefix$major.$((minor + 1)).0" ;;
    1) WANT="$prefix$major.$minor.$((patch + 1))" ;;
    *) WANT='' ;;
  esac
  run_cmt '' -next-version "${args[@]}"
  if [[ -z $WANT ]]; then
    expect_status 1
  elif [[ $status != 0 || $(cat "$OUT") != "$WANT" ]]; then
    echo "$of: -next-version says $(cat "$OUT") (status $status), git's commits call for $WANT"
    return 1
  fi
}

# check_history SEED: the changelog and the next version of the history
# made with SEED agree with git.
check_history() {
  SHOWS="$BATS_TEST_TMPDIR/shows"
  make_history "$1"
  check_releases "$1" v
}

# check_workspace SEED [DIR]: the changelog and the next version of each
# released package of the workspace history made with SEED agree with git,
# whose commits of a package are the non-merge commits that change a file
# under its path and not under a package nested in it; and -next-version of
# all the packages gives those of the packages that call for one, in the
# order of their paths; and the notes of the highest release of one package,
# the SEED-th one round. The tool runs in the directory DIR of the work
# tree, with diff.relative set, when given.
check_workspace() {
  SHOWS="$BATS_TEST_TMPDIR/shows"
  local list="$BATS_TEST_TMPDIR/packages" packages=() paths=() wants=() p path prefix name other specs
  make_history "$1" "$list"
  mapfile -t packages < <(LC_ALL=C sort "$list")
  paths=("${packages[@]%% *}")
  read -r _ NOTES_OF _ <<< "${packages[$1 % ${#packages[@]}]}"
  if [[ -n ${2:-} ]]; then
    git config diff.relative true
    cd "$2" || return
  fi
  for p in "${packages[@]}"; do
    read -r path prefix name <<< "$p"
    [[ $prefix != - ]] || continue
    specs=(":(top,literal)$path")
    for other in "${paths[@]}"; do
      [[ $other != "$path"/* ]] || specs+=(":(top,literal,exclude)$other")
    done
    check_releases "$1" "$prefix" "$name" "${specs[@]}" || return 1
    [[ -z $WANT ]] || wants+=("$WANT")
  done
  run_cmt '' -next-version
  if ((${#wants[@]} == 0)); then
    expect_status 1
  elif [[ $status != 0 || $(cat "$OUT") != "$(printf '%s\n' "${wants[@]}")" ]]; then
    echo "workspace history of seed $1: -next-version says (status $status)"
    cat "$OUT"
    echo "git's commits call for"
    printf '%s\n' "${wants[@]}"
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

@test "ten random workspaces: each package's releases list what git rev-list gives them under its path, its unreleased commits and next version likewise, and -next-version all that call for one" {
  local h
  for ((h = 1; h <= 10; h++)); do
    rm -rf "$REPO" && git init -q "$REPO" && cd "$REPO"
    if ((h % 3 == 0)); then
      check_workspace $((104729 * h)) packages/app/plugins
    else
      check_workspace $((104729 * h))
    fi
  done
}
