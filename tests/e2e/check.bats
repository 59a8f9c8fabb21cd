#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# End-to-end tests of -check and -check-range: git-cmt as a real commit-msg
# hook under real `git commit` runs (with and without an editor, -v and its
# scissors, the comment settings), and over the commits of a real history.

load helpers

: "${BATS_TEST_TIMEOUT:=120}"

setup() {
  setup_isolation
  # The hook runs the tool as a user's hook would, with what a commit-msg
  # hook is given.
  HOOK="$REPO/.git/hooks/commit-msg"
  {
    printf '#!/bin/sh\nexec'
    printf ' %q' "${CMT_WRAPPER[@]}" "$GIT_CMT"
    printf ' -check "$1"\n'
  } > "$HOOK"
  chmod 755 "$HOOK"
  # The editor of the tests: puts $EDIT_TOP above what git gave it.
  EDITOR_SCRIPT="$BATS_TEST_TMPDIR/editor"
  cat > "$EDITOR_SCRIPT" <<'SCRIPT'
#!/bin/sh
{ printf '%s' "$EDIT_TOP"; cat "$1"; } > "$1.new" && mv "$1.new" "$1"
SCRIPT
  chmod 755 "$EDITOR_SCRIPT"
  git commit -q -m 'chore(repo): start'
  echo 'second line' >> a.txt
  git add a.txt
}

# commit_with MODE MESSAGE: commits the staged change with MESSAGE through
# the hook, and sets status, $ERR and STORED (the message git stored, or
# "none"). MODE is "file" (git commit -F: no editor, git sets GIT_EDITOR to
# ":" for the hook), "editor" (-e -F: the editor opens on the message and
# git's comments), "verbose" (-v: the editor puts MESSAGE above git's
# comments, scissors line and diff) or "colon" (-e -F with GIT_EDITOR=:).
commit_with() {
  local mode=$1 before
  printf '%s' "$2" > "$BATS_TEST_TMPDIR/msg"
  before=$(git rev-parse HEAD)
  status=0
  case $mode in
    file) git commit -q -F "$BATS_TEST_TMPDIR/msg" 2> "$ERR" || status=$? ;;
    editor)
      GIT_EDITOR=$EDITOR_SCRIPT EDIT_TOP='' \
        git commit -q -e -F "$BATS_TEST_TMPDIR/msg" 2> "$ERR" || status=$?
      ;;
    verbose)
      GIT_EDITOR=$EDITOR_SCRIPT EDIT_TOP=$2 git commit -q -v 2> "$ERR" ||
        status=$?
      ;;
    colon)
      GIT_EDITOR=: git commit -q -e -F "$BATS_TEST_TMPDIR/msg" 2> "$ERR" ||
        status=$?
      ;;
  esac
  STORED=none
  if [[ $(git rev-parse HEAD) != "$before" ]]; then
    STORED=$(git log -1 --format=%B)
    git reset -q --soft HEAD~1
  fi
}

@test "a commit-msg hook passes what conforms and refuses the rest, as git cleans the message" {
  local rows=(
    # mode | message | config | stored header, or "refused" and a text of
    # the diagnostic
    "file|feat(ui): add login\n||feat(ui): add login"
    "file|feat(api)!: drop v1\n\nBREAKING-CHANGE: gone\n||feat(api)!: drop v1"
    "file|fix(a(b): x\n||fix(a(b): x"
    "file|feature(ui): add login\n||refused|1:1: 错误: 未知的提交类型 'feature'"
    "file|Feat(ui): x\n||refused|是否想写 'feat'?"
    "file|feat: x\n||refused|1:5: 错误: 类型 'feat' 之后缺少范围"
    "file|feat(): x\n||refused|1:6: 错误: 范围为空"
    "file|feat( ui): x\n||refused|1:6: 错误: 范围 ' ui' 的首尾有空白"
    "file|feat(ui):\n||refused|1:10: 错误: 描述为空"
    "file|feat(ui):  x\n||refused|1:11: 错误: 描述以空白开头"
    "file|feat（排版）！：支持\n||refused|1:5: 错误: 全角左括号 '（' 应为半角 '('；是否想写 'feat(排版)!: 支持'?"
    "file|feat(排版): 支持：竖排\n||feat(排版): 支持：竖排"
    "file|feat(ui): x\nbody\n||refused|2:1: 错误: 头部之后应空一行"
    "file|update readme\n||refused|1:1: 错误: 头部 'update readme'"
    "file|Merge branch 'topic'\nno blank line\n||Merge branch 'topic'"
    "file|Revert \"feat(ui): x\"\n\nThis reverts it.\n||Revert \"feat(ui): x\""
    "file|Reapply \"feat(ui): x\"\n||Reapply \"feat(ui): x\""
    "file|Revert \"fix: x (#46)\" (#47)\n||Revert \"fix: x (#46)\" (#47)"
    "file|fixup! feat(ui): x\n||fixup! feat(ui): x"
    "file|squash! feat(ui): x\n||squash! feat(ui): x"
    "file|amend! feat(ui): x\n\nfeat(ui): y\n||amend! feat(ui): x"
    "file|1.2.3\n||1.2.3"
    "file|v2.0.0-rc.1\n||v2.0.0-rc.1"
    "file|feat(ui): x\r\n\r\nbody\r\n||feat(ui): x"
    "file|feature(ui): x\r\n||refused|1:1: 错误: 未知的提交类型"
    # Without an editor git keeps comment lines: this one is the second.
    "file|feat(ui): x\n# note\n||refused|2:1: 错误: 头部之后应空一行"
    "editor|feat(ui): x\n# note\n\nbody\n||feat(ui): x"
    "editor|# note\nfeat(ui): x\n||feat(ui): x"
    "editor|feat(ui): x\n# note\nbody\n||refused|3:1: 错误: 头部之后应空一行"
    "editor|feat(ui): x\n; note\n\nbody\n|core.commentChar=;|feat(ui): x"
    "editor|feat(ui): x\n# note\n|core.commentChar=;|refused|2:1: 错误"
    "editor|feat(ui): x\n\n#1 done\n|core.commentChar=auto|feat(ui): x"
    # Both "#" and ";" start the user's lines: git takes "@".
    "editor|feat(ui): x\n; note\n#1 done\n|core.commentChar=auto|refused|2:1: 错误"
    "editor|feat(ui): x\n# note\n|commit.cleanup=whitespace|refused|2:1: 错误"
    "editor|feat(ui): x\n# note\n|commit.cleanup=strip|feat(ui): x"
    "verbose|feat(ui): x\n\nbody\n||feat(ui): x"
    "verbose|feat(ui): x\n|core.commentChar=;|feat(ui): x"
    "verbose|feat(ui): x\n|core.commentChar=auto|feat(ui): x"
    "verbose|feature(ui): x\n||refused|1:1: 错误: 未知的提交类型 'feature'"
    "colon|feat(ui): x\n\nbody\n# note\n||feat(ui): x"
    "colon|feat(ui): x\n# note\n||refused|2:1: 错误: 头部之后应空一行"
  )
  local row mode message config want text
  for row in "${rows[@]}"; do
    IFS='|' read -r mode message config want text <<< "$row"
    message=$(printf '%b' "$message"; printf .)
    message=${message%.}
    git config --unset-all core.commentChar || true
    git config --unset-all commit.cleanup || true
    if [[ -n $config ]]; then git config "${config%%=*}" "${config#*=}"; fi
    commit_with "$mode" "$message"
    if [[ $want == refused ]]; then
      if [[ $STORED != none || $status != 1 ]] ||
        ! grep -qF -- "$text" "$ERR"; then
        echo "row $row: status $status, stored: $STORED"; cat "$ERR"
        return 1
      fi
    elif [[ $STORED == none || ${STORED%%$'\n'*} != "$want" ]] ||
      grep -q '错误' "$ERR"; then
      echo "row $row: status $status, stored: $STORED"; cat "$ERR"
      return 1
    fi
  done
}

@test "the hook's diagnostic names the file, the place, the line and a caret" {
  commit_with file $'feat(界面):  add\n'
  expect_status 1
  expect_bytes "$ERR" ".git/COMMIT_EDITMSG:1:11: 错误: 描述以空白开头，': ' 之后应紧接着描述
feat(界面):  add
            ^
"
  # From standard input, and with the diagnostic straight from the tool.
  printf 'feat(ui): x\nbody\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 1
  expect_bytes "$ERR" "<标准输入>:2:1: 错误: 头部之后应空一行，再写正文
body
^
"
  expect_bytes "$OUT" ""
  printf 'feat(ui): x\n' > "$IN"
  run_cmt_on_input --check=-
  expect_status 0
  expect_bytes "$ERR" ""
}

@test "full-width punctuation of an input method is named, and the header as meant suggested" {
  commit_with file $'feat(排版)：支持竖排\n\n正文：不变\n'
  expect_status 1
  [[ $STORED == none ]]
  expect_bytes "$ERR" ".git/COMMIT_EDITMSG:1:9: 错误: 全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版): 支持竖排'?
feat(排版)：支持竖排
          ^
"
  # The message is left as it was written.
  expect_bytes .git/COMMIT_EDITMSG $'feat(排版)：支持竖排\n\n正文：不变\n'
}

@test "the caret under a full-width colon stands at its column on the screen, full-width brackets before it taking two" {
  printf 'feat(排版（竖）)：支持：竖排\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 1
  expect_bytes "$ERR" "<标准输入>:1:12: 错误: 全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版（竖）): 支持：竖排'?
feat(排版（竖）)：支持：竖排
                ^
"
}

@test "git is asked for its comment settings only when they could change the verdict" {
  use_fake_git
  export FAKE_GIT_DO='printf "core.commentchar\n;\0"'
  printf 'feat(ui): x\n\nbody\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 0
  expect_git_not_run
  # Comments below the header and its blank line change nothing checked.
  printf 'feat(ui): x\n\nbody\n\n# Please enter the message\n#\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 0
  expect_git_not_run
  printf 'feat(ui): x\n; c\n\nbody\n' > "$IN"
  run_cmt_on_input -check -
  expect_status 0
  expect_bytes "$FAKE_GIT_LOG/argv" $'config\n-z\n--get-regexp\n^(core\\.commentchar|core\\.commentstring|commit\\.cleanup)$\n'
}

@test "a range is checked commit by commit: merges and git's own kinds skipped, the bad one named" {
  git commit -q -m 'feat(ui): add the list'
  git checkout -q -b topic
  echo t > t.txt && git add t.txt
  git commit -q -m 'fix(list): sort it'
  git checkout -q master
  echo m > m.txt && git add m.txt
  git commit -q --no-verify -m $'docs(readme): say it\nno blank line'
  git merge -q --no-ff --no-verify -m 'merged the topic by hand' topic
  git commit -q --allow-empty -m 'fixup! feat(ui): add the list'
  local bad
  bad=$(git rev-parse --short HEAD~1^1)
  run_cmt "" -check-range HEAD
  expect_status 1
  expect_bytes "$ERR" "$bad:2:1: 错误: 头部之后应空一行，再写正文
docs(readme): say it
no blank line
^
已检查 6 个提交，跳过 2 个，不符合约定 1 个
"
  expect_bytes "$OUT" ""

  run_cmt "" --check-range 'HEAD~1^2~1..HEAD~1^2'
  expect_status 0
  expect_bytes "$ERR" "已检查 1 个提交，跳过 0 个，不符合约定 0 个
"
}

@test "a range that git cannot resolve, or that holds no commit, is an error" {
  run_cmt "" -check-range no-such-branch
  expect_status 2
  expect_bytes "$ERR" "fatal: bad revision 'no-such-branch'
git log 以状态 128 结束，无法检查范围 \"no-such-branch\"
"
  run_cmt "" -check-range HEAD..HEAD
  expect_status 2
  expect_bytes "$ERR" "范围 \"HEAD..HEAD\" 内没有任何提交
"
  run_cmt "" -check-range --all
  expect_status 2
  [[ $(head -n 1 "$ERR") == "fatal: bad revision '--all'" ]]
}

@test "faults: an unreadable file, a directory, no git, a git that fails mid-stream" {
  printf 'feat(ui): x\n' > "$BATS_TEST_TMPDIR/secret"
  chmod 600 "$BATS_TEST_TMPDIR/secret"
  status=0
  if [[ $(id -u) == 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      "$GIT_CMT" -check "$BATS_TEST_TMPDIR/secret" 2> "$ERR" || status=$?
  else
    chmod 000 "$BATS_TEST_TMPDIR/secret"
    "$GIT_CMT" -check "$BATS_TEST_TMPDIR/secret" 2> "$ERR" || status=$?
  fi
  expect_status 2
  expect_bytes "$ERR" "open: \"$BATS_TEST_TMPDIR/secret\": Permission denied
"
  run_cmt "" -check "$BATS_TEST_TMPDIR"
  expect_status 2
  expect_bytes "$ERR" "read: \"$BATS_TEST_TMPDIR\": Is a directory
"
  printf 'feat(ui): x\n# c\n' > "$IN"
  CMT_ENV=("PATH=/nonexistent")
  run_cmt_on_input -check -
  expect_status 2
  expect_bytes "$ERR" "$NOT_FOUND
"
  run_cmt "" -check-range HEAD
  expect_status 2
  expect_bytes "$ERR" "$NOT_FOUND
"

  use_fake_git
  export FAKE_GIT_DO='printf "1111111 a\nfeature(ui): x\n\0002222222 a\nfeat"; echo "fatal: object broken" >&2; exit 128'
  run_cmt "" -check-range HEAD
  expect_status 2
  # git's own line reaches standard error straight, whenever git writes it.
  grep -qx 'fatal: object broken' "$ERR"
  grep -vx 'fatal: object broken' "$ERR" > "$BATS_TEST_TMPDIR/ours"
  expect_bytes "$BATS_TEST_TMPDIR/ours" "1111111:1:1: 错误: 未知的提交类型 'feature'，允许的类型为 feat、fix、docs、style、refactor、perf、test、chore；是否想写 'feat'?
feature(ui): x
^
git log 以状态 128 结束，无法检查范围 \"HEAD\"
"
  export FAKE_GIT_DO='printf "1111111 a\nfeat(ui): x\n\0002222222 a\nfeat"; kill -KILL $$'
  run_cmt "" -check-range HEAD
  expect_status 2
  expect_bytes "$ERR" "git log 被信号 9 终止，无法检查范围 \"HEAD\"
"
}

@test "colour only at a terminal without NO_COLOR" {
  printf 'feature(ui): x\n' > "$IN"
  run_cmt_on_input -check -
  ! grep -q $'\e' "$ERR"
  if ! command -v script > /dev/null; then skip "script (util-linux) is not installed"; fi
  local cmd
  printf -v cmd '%q -check %q 2>&1' "$GIT_CMT" "$IN"
  script -qec "$cmd" /dev/null > "$OUT" || true
  grep -q $'\e\\[1;31m错误:' "$OUT"
  script -qec "NO_COLOR=1 $cmd" /dev/null > "$OUT" || true
  grep -q '错误:' "$OUT"
  ! grep -q $'\e' "$OUT"
}
