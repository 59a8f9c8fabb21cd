# SPDX-License-Identifier: MIT
# Shared set-up, expected texts and checks for the git-cmt end-to-end tests.
#
# Every test runs in its own directory ($BATS_TEST_TMPDIR) with a fresh
# repository, its own HOME and global git configuration, fixed identities and
# dates, and a private, empty TMPDIR, so that nothing from the machine or from
# another test leaks in and every file the tool leaves behind can be seen.
#
# The variables set here are used by the .bats files, which load this file.
# shellcheck disable=SC2034

# --- The texts git-cmt writes ------------------------------------------------

TYPE_LIST=$'[1] feat:\t新的功能
[2] fix:\t修补错误
[3] docs:\t文档修改
[4] style:\t格式变化
[5] refactor:\t重构代码
[6] perf:\t性能提高
[7] test:\t测试用例
[8] chore:\t构建变动
'
Q_TYPE='选择或输入一个提交类型(必填): '
Q_SCOPE='说明本次提交的影响范围(必填): '
Q_SUBJECT='对本次提交进行简短描述(必填): '
Q_BODY='对本次提交进行完整描述(选填): '
Q_BREAKING='如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): '
Q_CLOSES='如果本次提交针对某个issue, 列出关闭的issues(选填): '
INPUT_ENDED='输入已结束，未提交任何内容'
NOT_FOUND='exec: "git": executable file not found in $PATH'
RELATIVE='exec: "git": cannot run executable found relative to current directory'
IDEO=$'\xe3\x80\x80'  # U+3000 IDEOGRAPHIC SPACE
# What stderr says after git refused a message, run in the top directory.
KEPT_NOTICE='提交信息已保存在 ".git/CMT_EDITMSG"，用 git cmt -retry 重新提交'$'\n'

# A full set of answers and the message they make.
ALL_ANSWERS=$'1\nui\nadd the list view\nshows every entry\nthe old view is gone\n#12\n'
ALL_MESSAGE=$'feat(ui): add the list view\n\nshows every entry\n\nBREAKING CHANGE: the old view is gone\n\nCloses fix #12'

# One asking of each question, with the line feed written after its answer.
ASK_TYPE="$TYPE_LIST$Q_TYPE"$'\n'
ASK_SCOPE="$Q_SCOPE"$'\n'
ASK_SUBJECT="$Q_SUBJECT"$'\n'
ASK_BODY="$Q_BODY"$'\n'
ASK_BREAKING="$Q_BREAKING"$'\n'
ASK_CLOSES="$Q_CLOSES"$'\n'

# set_dialogue [TYPE_ASKS [SCOPE_ASKS [SUBJECT_ASKS]]]: sets DIALOGUE to the
# whole dialogue as written to stdout when the type, scope and subject
# questions are asked that many times (1 by default) and the others once.
set_dialogue() {
  local i
  DIALOGUE=""
  for ((i = 0; i < ${1:-1}; i++)); do DIALOGUE+=$ASK_TYPE; done
  for ((i = 0; i < ${2:-1}; i++)); do DIALOGUE+=$ASK_SCOPE; done
  for ((i = 0; i < ${3:-1}; i++)); do DIALOGUE+=$ASK_SUBJECT; done
  DIALOGUE+="$ASK_BODY$ASK_BREAKING$ASK_CLOSES"
}

# set_usage PROGRAM: sets USAGE to the usage listing git-cmt writes to stderr
# when run as PROGRAM.
set_usage() {
  USAGE="Usage of $1:"$'
  -S\t对commit进行签名
  -amend
    \t覆盖上次提交信息
  -author
    \t关于本软件开发者
  -bump
    \t发布新版本：更新 CHANGELOG.md，提交并打上版本标签
  -changelog 文件
    \t把按约定生成的更新日志写入 文件（- 为标准输出）
  -check 文件
    \t检查 文件 中的提交信息是否符合约定
  -check-range 范围
    \t检查 范围 内每个提交的提交信息是否符合约定
  -init
    \t在仓库顶层写出 .git-cmt.toml，写明当前的约定供团队修改
  -next-version
    \t打印按约定算出的下一个版本号
  -notes 版本
    \t把 版本 这一版的更新说明写到标准输出，供发布页使用
  -package 包
    \t让发布模式只看工作区中的 包：它的提交、标签和更新日志
  -pre 标识
    \t发布预发布版本，版本号后加上 标识 和序号，如 v1.4.0-rc.1
  -retry
    \t用上次未能提交的提交信息重新提交
'
}

# --- Isolation ---------------------------------------------------------------

setup_isolation() {
  if [[ -z "${GIT_CMT:-}" ]]; then
    GIT_CMT="$BATS_TEST_DIRNAME/../../build/dev/cli/git-cmt"
  fi
  GIT_CMT=$(realpath "$GIT_CMT")
  [[ -x "$GIT_CMT" ]] || {
    echo "git-cmt not found at $GIT_CMT; set GIT_CMT to the built tool" >&2
    return 1
  }

  # Variables a calling git (a hook, a rebase) may have set.
  unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY \
    GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_PREFIX GIT_NAMESPACE GIT_EDITOR \
    GIT_SEQUENCE_EDITOR GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT \
    FAKE_GIT_DO

  export HOME="$BATS_TEST_TMPDIR/home"
  mkdir -p "$HOME"
  export GIT_CONFIG_NOSYSTEM=1
  export GIT_CONFIG_GLOBAL="$HOME/gitconfig"
  printf '[init]\n\tdefaultBranch = master\n' > "$GIT_CONFIG_GLOBAL"
  export GIT_CEILING_DIRECTORIES="$BATS_TEST_TMPDIR"
  export GIT_AUTHOR_NAME='A U Thor'
  export GIT_AUTHOR_EMAIL='author@example.com'
  export GIT_AUTHOR_DATE='1112911993 -0700'
  export GIT_COMMITTER_NAME='C O Mitter'
  export GIT_COMMITTER_EMAIL='committer@example.com'
  export GIT_COMMITTER_DATE='1112912053 -0700'
  export LC_ALL=C TZ=UTC
  unset LANG LANGUAGE
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$TMPDIR"

  REAL_GIT=$(command -v git)
  ENV=$(command -v env)
  IN="$BATS_TEST_TMPDIR/stdin"
  OUT="$BATS_TEST_TMPDIR/stdout"
  ERR="$BATS_TEST_TMPDIR/stderr"
  FAKE_GIT_LOG="$BATS_TEST_TMPDIR/fake-git-log"
  CMT_ENV=()
  # GIT_CMT_WRAPPER: a command that the run functions below put in front of
  # the tool, as in GIT_CMT_WRAPPER='valgrind -q --error-exitcode=1'.
  # Its program is looked up now, as the tests change PATH.
  read -ra CMT_WRAPPER <<< "${GIT_CMT_WRAPPER:-}"
  if [[ ${#CMT_WRAPPER[@]} -gt 0 ]]; then
    CMT_WRAPPER[0]=$(command -v "${CMT_WRAPPER[0]}") || {
      echo "GIT_CMT_WRAPPER: ${CMT_WRAPPER[0]} not found" >&2
      return 1
    }
  fi

  set_usage "$GIT_CMT"
  set_dialogue

  REPO="$BATS_TEST_TMPDIR/repo"
  git init -q "$REPO"
  cd "$REPO"
  echo 'first line' > a.txt
  git add a.txt
}

# use_fake_git: puts the recording stand-in for git (fake-git) first in the
# PATH git-cmt gets. Export FAKE_GIT_DO to give it something to do.
use_fake_git() {
  FAKE_BIN="$BATS_TEST_TMPDIR/fake-bin"
  mkdir -p "$FAKE_BIN"
  cp "$BATS_TEST_DIRNAME/fake-git" "$FAKE_BIN/git"
  chmod 755 "$FAKE_BIN/git"
  export FAKE_GIT_LOG
  CMT_ENV=("PATH=$FAKE_BIN:$PATH")
}

# setup_signing: an SSH key that signs the repository's commits and tags,
# and that git trusts when it verifies them (skips the test without
# ssh-keygen).
setup_signing() {
  command -v ssh-keygen || skip "ssh-keygen is not installed"
  local key="$BATS_TEST_TMPDIR/key"
  ssh-keygen -q -t ed25519 -N '' -C git-cmt-test -f "$key"
  printf '%s %s\n' "$GIT_COMMITTER_EMAIL" "$(cat "$key.pub")" > "$BATS_TEST_TMPDIR/allowed"
  git config gpg.format ssh
  git config user.signingkey "$key"
  git config gpg.ssh.allowedSignersFile "$BATS_TEST_TMPDIR/allowed"
}

# --- Running the tool --------------------------------------------------------

# run_cmt INPUT [ARG...]: runs git-cmt with the bytes INPUT as its standard
# input (a regular file, so all of it is there for the first read), stdout in
# $OUT and stderr in $ERR, and the environment changed by the array CMT_ENV
# (given to env). Sets status.
run_cmt() {
  local input=$1
  shift
  printf '%s' "$input" > "$IN"
  run_cmt_on_input "$@"
}

# run_cmt_on_input [ARG...]: as run_cmt, with standard input the file $IN as
# the caller wrote it (bytes a shell variable cannot hold, such as NUL).
run_cmt_on_input() {
  rm -rf "$FAKE_GIT_LOG"
  status=0
  "$ENV" "${CMT_ENV[@]}" "${CMT_WRAPPER[@]}" "$GIT_CMT" "$@" < "$IN" \
    > "$OUT" 2> "$ERR" || status=$?
}

# run_cmt_pipe INPUT [ARG...]: as run_cmt, with INPUT sent through a pipe in a
# single write.
run_cmt_pipe() {
  local input=$1
  shift
  rm -rf "$FAKE_GIT_LOG"
  status=0
  printf '%s' "$input" |
    "$ENV" "${CMT_ENV[@]}" "${CMT_WRAPPER[@]}" "$GIT_CMT" "$@" > "$OUT" \
      2> "$ERR" || status=$?
}

# run_cmt_keeping_input ARG...: runs git-cmt on a regular file holding a full
# set of answers ($ALL_ANSWERS), then puts what it left unread into $UNREAD.
run_cmt_keeping_input() {
  UNREAD="$BATS_TEST_TMPDIR/unread"
  printf '%s' "$ALL_ANSWERS" > "$IN"
  rm -rf "$FAKE_GIT_LOG"
  status=0
  {
    "$ENV" "${CMT_ENV[@]}" "${CMT_WRAPPER[@]}" "$GIT_CMT" "$@" > "$OUT" \
      2> "$ERR" || status=$?
    cat > "$UNREAD"
  } < "$IN"
}

# --- Checks ------------------------------------------------------------------

# expect_bytes FILE EXPECTED: FILE holds exactly the bytes EXPECTED.
expect_bytes() {
  local expected="$BATS_TEST_TMPDIR/expected"
  printf '%s' "$2" > "$expected"
  if ! cmp -s "$expected" "$1"; then
    echo "$1 is not as expected (cat -A; - expected, + actual):"
    diff -u <(cat -A "$expected") <(cat -A "$1") || true
    return 1
  fi
}

# expect_status N: the last run ended with status N.
expect_status() {
  if [[ "$status" != "$1" ]]; then
    echo "exit status $status, expected $1"
    echo "--- stdout:"; cat "$OUT"
    echo "--- stderr:"; cat "$ERR"
    return 1
  fi
}

# expect_git_not_run: the fake git was never started.
expect_git_not_run() {
  if [[ -e "$FAKE_GIT_LOG" ]]; then
    echo "git ran with:"; cat "$FAKE_GIT_LOG/argv"
    return 1
  fi
}

# expect_no_message_file [DIR]: no message file is left in DIR, by default
# the test's TMPDIR.
expect_no_message_file() {
  local left
  left=$(compgen -G "${1:-$TMPDIR}/git_commit_*" || true)
  if [[ -n "$left" ]]; then
    echo "message files left behind: $left"
    return 1
  fi
}

# split_output: checks that stdout starts with $DIALOGUE and puts what
# follows it into the file $REST.
split_output() {
  REST="$BATS_TEST_TMPDIR/rest"
  head -c "${#DIALOGUE}" "$OUT" > "$BATS_TEST_TMPDIR/head"
  expect_bytes "$BATS_TEST_TMPDIR/head" "$DIALOGUE"
  tail -c "+$((${#DIALOGUE} + 1))" "$OUT" > "$REST"
}

# expect_message EXPECTED: the message file the fake git was given held
# exactly EXPECTED.
expect_message() {
  expect_bytes "$FAKE_GIT_LOG/message" "$1"
}
