#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The npm packages that tools/npm-pack made ($GIT_CMT_NPM_DIR;
# $GIT_CMT_NPM_AGAIN holds a second packing from the same sources), installed
# as npm users install them, into empty projects, from the tarballs alone:
# npm runs offline, with a cache and a configuration of its own, and never
# asks a registry. The project is then a repository whose commit-msg hook
# runs git-cmt -check, as the README's husky recipe has it.

bats_require_minimum_version 1.5.0

load ../e2e/helpers
load ../e2e/terminal_helpers

setup_file() {
  [[ -d ${GIT_CMT_NPM_DIR:-} ]] || {
    echo "GIT_CMT_NPM_DIR names no directory: '${GIT_CMT_NPM_DIR:-}'" >&2
    return 1
  }
  export npm_config_cache=$BATS_FILE_TMPDIR/npm-cache
  export npm_config_userconfig=$BATS_FILE_TMPDIR/npmrc
  export npm_config_offline=true npm_config_audit=false npm_config_fund=false
  export npm_config_update_notifier=false npm_config_loglevel=error
  local main=("$GIT_CMT_NPM_DIR"/git-cmt-[0-9]*.tgz)
  VERSION=${main[0]##*/git-cmt-}
  export VERSION=${VERSION%.tgz}
  PLATFORM=$(node -p 'process.platform + "-" + process.arch')
  export PLATFORM
  export MAIN=$GIT_CMT_NPM_DIR/git-cmt-$VERSION.tgz
  export NATIVE=$GIT_CMT_NPM_DIR/git-cmt-$PLATFORM-$VERSION.tgz
  # The two installs that most tests use: with the install script, and
  # without any script.
  install_project "$BATS_FILE_TMPDIR/normal" "$MAIN" "$NATIVE"
  install_project "$BATS_FILE_TMPDIR/launcher" --ignore-scripts "$MAIN" "$NATIVE"
}

# install_project DIR NPM-ARGUMENT...: an empty project in DIR, and npm
# install with the arguments there.
install_project() {
  local dir=$1
  shift
  mkdir -p "$dir"
  printf '{"name": "project", "version": "1.0.0", "private": true}\n' \
    >"$dir/package.json"
  (cd "$dir" && npm install "$@")
}

setup() {
  GIT_CMT=$BATS_FILE_TMPDIR/normal/node_modules/git-cmt-$PLATFORM/bin/git-cmt
  setup_isolation
  BARE=$GIT_CMT
}

# use_project NAME: a copy of the install NAME (normal or launcher) made a
# repository, its node_modules ignored, as a team's project is; cd's there.
use_project() {
  PROJECT=$BATS_TEST_TMPDIR/$1
  cp -a "$BATS_FILE_TMPDIR/$1" "$PROJECT"
  cd "$PROJECT"
  git init -q
  echo node_modules >.gitignore
  git add .gitignore package.json
}

# expect_elf FILE: FILE (after links) is an ELF executable.
expect_elf() {
  [[ $(head -c 4 "$1") == $'\x7fELF' ]] || {
    echo "$1 is not an ELF executable: $(file -L "$1")"
    return 1
  }
}

# expect_bin_is_native DIR: DIR/node_modules/.bin/git-cmt is this platform's
# executable itself, byte for byte, and runs.
expect_bin_is_native() {
  local bin=$1/node_modules/.bin/git-cmt
  expect_elf "$bin"
  cmp "$bin" "$BARE"
  run "$bin" -author
  [[ $status -eq 0 && $output == *'git-cmt.example.org'* ]]
}

# same_as_bare NAME COMMAND ARG...: runs COMMAND ARG... and the bare
# executable with the same arguments and COMMAND as its argv[0], both with
# standard input from $IN; fails unless standard output, standard error and
# the status are the same bytes. Sets status to the status.
same_as_bare() {
  local base=$BATS_TEST_TMPDIR/$1 command=$2 side
  shift 2
  "$command" "$@" <"$IN" >"$base.via.out" 2>"$base.via.err" &&
    echo 0 >"$base.via.status" || echo $? >"$base.via.status"
  (exec -a "$command" "$BARE" "$@") <"$IN" >"$base.bare.out" \
    2>"$base.bare.err" && echo 0 >"$base.bare.status" ||
    echo $? >"$base.bare.status"
  for side in out err status; do
    cmp "$base.bare.$side" "$base.via.$side" || {
      echo "$command $*: the $side differs; bare:"
      cat -A "$base.bare.$side"
      echo "through $command:"
      cat -A "$base.via.$side"
      return 1
    }
  done
  status=$(<"$base.via.status")
}

@test "each package holds its files, with the project's version, and packing again gives the same bytes" {
  local source_dir=$BATS_TEST_DIRNAME/../..
  local -a main_files=(
    LICENSE README.md bin/git-cmt completions/_git-cmt
    completions/git-cmt-git.fish completions/git-cmt.bash
    completions/git-cmt.fish install.js lib/platform.js man/man1/git-cmt.1
    man/zh_CN/man1/git-cmt.1 package.json
  )
  local -a native_files=(LICENSE README.md THIRD-PARTY-NOTICES bin/git-cmt package.json)
  local tarball platform
  for tarball in "$GIT_CMT_NPM_DIR"/*.tgz; do
    cmp "$tarball" "$GIT_CMT_NPM_AGAIN/${tarball##*/}"
  done
  [[ $(find "$GIT_CMT_NPM_DIR" -type f | wc -l) -eq 3 ]]

  run tar -tzf "$MAIN"
  [[ $(sort <<<"$output") == "$(printf 'package/%s\n' "${main_files[@]}")" ]]
  tar -xzf "$MAIN" -C "$BATS_TEST_TMPDIR"
  cmp "$BATS_TEST_TMPDIR/package/bin/git-cmt" "$source_dir/npm/git-cmt/bin/git-cmt"
  cmp "$BATS_TEST_TMPDIR/package/man/man1/git-cmt.1" "$source_dir/doc/git-cmt.1"
  run node -e '
    const m = require(process.argv[1]);
    console.log(JSON.stringify([m.name, m.version, m.bin, m.man,
      m.scripts, m.optionalDependencies]));' \
    "$BATS_TEST_TMPDIR/package/package.json"
  [[ $output == "[\"git-cmt\",\"$VERSION\",{\"git-cmt\":\"bin/git-cmt\"},[\"man/man1/git-cmt.1\"],{\"postinstall\":\"node install.js\"},{\"git-cmt-linux-x64\":\"$VERSION\",\"git-cmt-linux-arm64\":\"$VERSION\"}]" ]]

  for platform in linux-x64:x86-64 linux-arm64:aarch64; do
    tarball=$GIT_CMT_NPM_DIR/git-cmt-${platform%:*}-$VERSION.tgz
    run tar -tzf "$tarball"
    [[ $(sort <<<"$output") == "$(printf 'package/%s\n' "${native_files[@]}")" ]]
    rm -rf "$BATS_TEST_TMPDIR/package"
    tar -xzf "$tarball" -C "$BATS_TEST_TMPDIR"
    run node -e '
      const m = require(process.argv[1]);
      console.log(JSON.stringify([m.name, m.version, m.os, m.cpu, m.bin]));' \
      "$BATS_TEST_TMPDIR/package/package.json"
    local cpu=${platform%:*}
    cpu=${cpu#linux-}
    [[ $output == "[\"git-cmt-${platform%:*}\",\"$VERSION\",[\"linux\"],[\"$cpu\"],null]" ]]
    run file -b "$BATS_TEST_TMPDIR/package/bin/git-cmt"
    [[ $output == *"${platform#*:}"*'statically linked'*stripped* ]]
    [[ -x $BATS_TEST_TMPDIR/package/bin/git-cmt ]]
    grep -q '^libc\.a, of the Debian package libc6-dev' \
      "$BATS_TEST_TMPDIR/package/THIRD-PARTY-NOTICES"
  done
}

@test "a normal install: node_modules/.bin/git-cmt is the executable itself, also after installing again, npm rebuild, an update and in a workspace" {
  expect_bin_is_native "$BATS_FILE_TMPDIR/normal"
  [[ -L $BATS_FILE_TMPDIR/normal/node_modules/.bin/git-cmt ]]

  use_project normal
  # Installed again from the lock file into an empty node_modules, and the
  # script run again by itself.
  rm -rf node_modules
  npm install
  expect_bin_is_native .
  npm rebuild
  expect_bin_is_native .

  # An update: the same packages as a later version, which brings a fresh
  # launcher that the script replaces again.
  local next=$BATS_TEST_TMPDIR/next tarball
  mkdir -p "$next"
  for tarball in "$MAIN" "$NATIVE"; do
    rm -rf "$BATS_TEST_TMPDIR/package"
    tar -xzf "$tarball" -C "$BATS_TEST_TMPDIR"
    node -e '
      const fs = require("fs");
      const file = process.argv[1];
      const m = JSON.parse(fs.readFileSync(file, "utf8"));
      m.version = "99.0.0";
      for (const name in m.optionalDependencies || {}) {
        m.optionalDependencies[name] = "99.0.0";
      }
      fs.writeFileSync(file, JSON.stringify(m));' \
      "$BATS_TEST_TMPDIR/package/package.json"
    (cd "$next" && npm pack --ignore-scripts "$BATS_TEST_TMPDIR/package" >/dev/null)
  done
  npm install "$next/git-cmt-99.0.0.tgz" "$next/git-cmt-$PLATFORM-99.0.0.tgz"
  [[ $(node -p 'require("git-cmt/package.json").version') == 99.0.0 ]]
  expect_bin_is_native .

  # A workspace: the packages are hoisted to the root's node_modules.
  local root=$BATS_TEST_TMPDIR/workspace
  mkdir -p "$root/app"
  printf '{"name": "root", "private": true, "workspaces": ["app"]}\n' \
    >"$root/package.json"
  printf '{"name": "app", "version": "1.0.0"}\n' >"$root/app/package.json"
  (cd "$root" && npm install -w app "$MAIN" "$NATIVE")
  expect_bin_is_native "$root"
}

@test "the commit-msg hook refuses a bad message and accepts a good one, and npx runs -next-version and -changelog -, with the install script and without" {
  local install
  for install in normal launcher; do
    use_project "$install"
    mkdir .husky
    printf '%s\n' 'node_modules/.bin/git-cmt -check "$1"' >.husky/commit-msg
    chmod 755 .husky/commit-msg
    git config core.hooksPath .husky

    run -1 git commit -q -m 'update the readme'
    [[ $output == *"头部 'update the readme' 不是 '类型(范围): 描述' 的形式"* ]] || {
      echo "$install: $output"
      return 1
    }
    ! git rev-parse -q --verify HEAD
    git commit -q -m 'chore(repo): start the project'
    git tag v1.0.0
    git commit -q --allow-empty -m 'feat(core): add the list view'
    git commit -q --allow-empty -m 'fix(core): mend the list view'

    run npx --no -- git-cmt -next-version
    [[ $status -eq 0 && $output == v1.1.0 ]] || {
      echo "$install: -next-version: $status $output"
      return 1
    }
    npx --no -- git-cmt -changelog - >"$BATS_TEST_TMPDIR/changelog.npx"
    "$BARE" -changelog - >"$BATS_TEST_TMPDIR/changelog.bare"
    cmp "$BATS_TEST_TMPDIR/changelog.bare" "$BATS_TEST_TMPDIR/changelog.npx"
    grep -q 'add the list view' "$BATS_TEST_TMPDIR/changelog.npx"
  done
}

@test "without the install script, the launcher passes arguments, standard input and error and the status through as the executable gives them" {
  use_project launcher
  local launcher=$PROJECT/node_modules/.bin/git-cmt
  [[ $(head -c 2 "$launcher") == '#!' ]]
  git commit -q -m 'chore(repo): start the project'
  printf 'feat(ui): add the list view\n' >good.msg
  printf 'feat（ui）：add the list view\n' >bad.msg
  local -a cases=(
    # name      status  stdin    arguments
    good        0       ''       '-check good.msg'
    bad         1       ''       '-check bad.msg'
    piped       1       bad.msg  '-check -'
    usage       0       ''       -h
    unknown     2       ''       -frobnicate
    range       0       ''       '-check-range HEAD'
    author      0       ''       -author
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 4)); do
    if [[ -n ${cases[i + 2]} ]]; then cp "${cases[i + 2]}" "$IN"; else : >"$IN"; fi
    # shellcheck disable=SC2086  # the arguments are split on purpose
    same_as_bare "${cases[i]}" "$launcher" ${cases[i + 3]}
    [[ $status -eq ${cases[i + 1]} ]] || {
      echo "${cases[i + 3]}: status $status"
      return 1
    }
  done
  grep -q '全角' "$BATS_TEST_TMPDIR/bad.via.err"
}

@test "the launcher passes SIGTERM and SIGHUP on and ends by the executable's signal" {
  use_project launcher
  local launcher=$PROJECT/node_modules/.bin/git-cmt signal expected tool
  mkfifo "$BATS_TEST_TMPDIR/answers"
  for signal in TERM:143 HUP:129; do
    expected=${signal#*:} signal=${signal%:*}
    # The dialogue waits for the type on a pipe that nothing writes to.
    exec 7<>"$BATS_TEST_TMPDIR/answers"
    "$launcher" <&7 >/dev/null 2>&1 &
    local pid=$!
    wait_until pgrep -P "$pid" -x git-cmt
    tool=$(pgrep -P "$pid" -x git-cmt)
    kill -s "$signal" "$pid"
    local status=0
    wait "$pid" || status=$?
    exec 7>&-
    [[ $status -eq $expected ]] || {
      echo "SIG$signal: status $status"
      return 1
    }
    ! kill -0 "$tool" 2>/dev/null
  done
}

@test "Ctrl-C at a question on a terminal ends the launcher as it ends the executable" {
  use_project launcher
  local program
  for program in "$PROJECT/node_modules/.bin/git-cmt" "$BARE"; do
    GIT_CMT=$program
    term_start 80 30
    term_run
    answer "$Q_TYPE" =1
    wait_for_screen "${Q_SCOPE% }"
    press C-c
    expect_exit 130 || {
      echo "through $program"
      return 1
    }
    expect_no_commit
  done
  term_stop
}

@test "on a platform with no executable: installed, one line on standard error, status 2, and 0 for -check" {
  # What npm and the scripts see as the platform: macOS on arm64.
  local fake=$BATS_TEST_TMPDIR/darwin-arm64.js
  printf '%s\n' \
    'Object.defineProperty(process, "platform", {value: "darwin"});' \
    'Object.defineProperty(process, "arch", {value: "arm64"});' >"$fake"
  local project=$BATS_TEST_TMPDIR/darwin
  NODE_OPTIONS="--require $fake" install_project "$project" "$MAIN"
  [[ ! -e $project/node_modules/git-cmt-$PLATFORM ]]
  local line='git-cmt 尚无适用于此平台（darwin-arm64）的可执行文件，可用 CMake 从源码包构建'
  printf 'update the readme\n' >"$BATS_TEST_TMPDIR/bad.msg"
  local -a cases=(
    # status  arguments
    2         -h
    2         '-changelog -'
    2         ''
    0         "-check $BATS_TEST_TMPDIR/bad.msg"
    0         "--check=$BATS_TEST_TMPDIR/bad.msg"
    0         "-S -check $BATS_TEST_TMPDIR/bad.msg"
    2         '-changelog -check'
  )
  # (bats' run --separate-stderr sets a variable i of its own.)
  local n
  for ((n = 0; n < ${#cases[@]}; n += 2)); do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    NODE_OPTIONS="--require $fake" run --separate-stderr \
      "$project/node_modules/.bin/git-cmt" ${cases[n + 1]} </dev/null
    [[ $status -eq ${cases[n]} && $output == '' && $stderr == "$line" ]] || {
      echo "'${cases[n + 1]}': status $status, stdout '$output', stderr:"
      echo "$stderr"
      return 1
    }
  done

  # On Linux with the platform's package left out, the launcher says so,
  # and the hook does not pass.
  project=$BATS_TEST_TMPDIR/omitted
  install_project "$project" "$MAIN"
  run --separate-stderr "$project/node_modules/.bin/git-cmt" -check "$BATS_TEST_TMPDIR/bad.msg"
  [[ $status -eq 2 && $stderr == "git-cmt 找不到此平台的软件包 git-cmt-$PLATFORM（可选依赖未安装），请重新安装 git-cmt" ]]
}
