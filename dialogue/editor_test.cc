// SPDX-License-Identifier: MIT
#include "dialogue/editor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "dialogue/complete.h"

namespace gitcmt {
namespace {

// How long to wait for the editor before taking it for hung; no check
// depends on how fast it is.
constexpr std::chrono::seconds kHangGuard{20};

// The six questions answered through the editor on a pseudo-terminal of 80
// columns, in a child process that has it as its controlling terminal, as
// the tool has its terminal. Keys are typed once their question is shown;
// the answers the questions took are read back when the child has ended.
class EditorSession {
 public:
  // With `editrc`, the user's ~/.editrc holds that line; else it is empty.
  explicit EditorSession(RecalledAnswers recalled, std::string editrc = "") {
    if (!editrc.empty()) {
      editrc_ = testing::TempDir() + "editrc-XXXXXX";
      const int fd = mkstemp(editrc_.data());
      editrc += '\n';
      if (fd < 0 || write(fd, editrc.data(), editrc.size()) !=
                        static_cast<ssize_t>(editrc.size())) {
        ADD_FAILURE() << "cannot write " << editrc_;
      }
      if (fd >= 0) close(fd);
    }
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    int terminal;
    if (openpty(&master_, &terminal, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty";
      return;
    }
    int answers[2];
    if (pipe(answers) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    std::cout.flush();
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(answers[0]);
      setsid();
      ioctl(terminal, TIOCSCTTY, 0);
      dup2(terminal, STDIN_FILENO);
      dup2(terminal, STDOUT_FILENO);
      close(terminal);
      setenv("TERM", "screen", 1);
      // None of the user's own bindings but the test's.
      setenv("EDITRC", editrc_.empty() ? "/dev/null" : editrc_.c_str(), 1);
      _exit(AnswerAll(std::move(recalled), answers[1]));
    }
    close(terminal);
    close(answers[1]);
    answers_ = answers[0];
  }

  ~EditorSession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (answers_ >= 0) close(answers_);
    if (!editrc_.empty()) unlink(editrc_.c_str());
  }

  // Waits until the terminal has shown `text` after all it showed before
  // the last text waited for, then types `keys`.
  void Answer(std::string_view text, std::string_view keys) {
    if (testing::Test::HasFailure()) return;
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    size_t found;
    while ((found = shown_.find(text, seen_)) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
        FAIL() << "the terminal did not show " << text << "; it shows:\n"
               << shown_;
      }
    }
    seen_ = found + text.size();
    Type(keys);
  }

  // Types `keys` at once, in one write.
  void Type(std::string_view keys) {
    if (testing::Test::HasFailure()) return;
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  // Returns the answers, one a line, once the child has ended well.
  std::string Answers() {
    std::string got;
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      if (testing::Test::HasFailure() ||
          std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no answers; the terminal shows:\n" << shown_;
        return got;
      }
      ReadSome(0);  // the terminal must not fill up while the child writes
      pollfd ready = {answers_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      ssize_t n = read(answers_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return got;
  }

 private:
  // In the child: asks the six questions through the editor and writes
  // their answers to `fd`, one a line ("-" for none). Returns the exit
  // status.
  static int AnswerAll(RecalledAnswers recalled, int fd) {
    std::unique_ptr<LineSource> editor =
        OpenTerminalEditor(TypeNames(DefaultConvention()), nullptr,
                           [&recalled] { return recalled; });
    if (!editor) return 3;
    std::string got;
    const Convention& convention = DefaultConvention();
    const CommitType* type = InputType(*editor, std::cout, convention);
    got += type == nullptr ? "-" : std::string(type->Name);
    got += '\n';
    got += InputScope(*editor, std::cout, convention, "feat").value_or("-");
    got += '\n';
    got += InputSubject(*editor, std::cout, convention, "").value_or("-");
    for (auto input : {InputBody, InputBreakingChange, InputCloses}) {
      got += '\n';
      got += input(*editor, std::cout).value_or("-");
    }
    got += '\n';
    return write(fd, got.data(), got.size()) == static_cast<ssize_t>(got.size())
               ? 0
               : 4;
  }

  // Reads what the terminal shows, waiting at most `milliseconds`; false
  // when nothing came.
  bool ReadSome(int milliseconds) {
    pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    shown_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  std::string editrc_;
  pid_t pid_ = -1;
  int master_ = -1;
  int answers_ = -1;
  std::string shown_;
  size_t seen_ = 0;
};

constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kDown = "\x1b[B";

// The user's ~/.editrc of each mode: none for emacs, and vi's.
constexpr std::string_view kModes[] = {"", "bind -v"};

TEST(TerminalEditor, FirstUpBringsBackTheRecalledAnswerThenTheRunsAnswers) {
  RecalledAnswers recalled;
  recalled[static_cast<size_t>(Question::kType)] = "fix";
  recalled[static_cast<size_t>(Question::kScope)] = "parser";
  recalled[static_cast<size_t>(Question::kSubject)] = "first\nsecond";
  recalled[static_cast<size_t>(Question::kBody)] = "old body";
  recalled[static_cast<size_t>(Question::kBreakingChange)] = "";
  recalled[static_cast<size_t>(Question::kCloses)] = "#3\x01";
  EditorSession session(recalled);
  const std::string up(kUp);
  const std::string down(kDown);
  // The recalled type and scope, as they are.
  session.Answer("(必填): ", up + "\r");
  session.Answer("影响范围(必填): ", up + "\r");
  // On one line; the second Up is the scope just given, Down comes back.
  session.Answer("简短描述(必填): ", up + up + down + "\r");
  // Not taken: the recalled body is not among the run's answers after.
  session.Answer("完整描述(选填): ", "new\r");
  // An empty recalled answer is the first Up's, the run's answers the next.
  session.Answer("方法进行描述(选填):", up + up + "\r");
  // Without its control character.
  session.Answer("issues(选填): ", up + "\r");
  EXPECT_EQ(session.Answers(), "fix\nparser\nfirst second\nnew\nnew\n#3\n");
}

TEST(TerminalEditor, WithNothingRecalledUpWalksTheRunsAnswers) {
  EditorSession session(RecalledAnswers{});
  const std::string up(kUp);
  // Up brings nothing back at the first question.
  session.Answer("(必填): ", up + "2\r");
  session.Answer("影响范围(必填): ", "ui\r");
  session.Answer("简短描述(必填): ", up + up + "\r");
  session.Answer("完整描述(选填): ", "\r");
  session.Answer("方法进行描述(选填):", up + "\r");
  session.Answer("issues(选填): ", up + up + up + "\r");
  EXPECT_EQ(session.Answers(), "fix\nui\n2\n-\n2\nui\n");
}

TEST(TerminalEditor, UpPastTheOldestAnswerStaysOnIt) {
  RecalledAnswers recalled;
  recalled[static_cast<size_t>(Question::kType)] = "fix";
  recalled[static_cast<size_t>(Question::kScope)] = "kept scope";
  recalled[static_cast<size_t>(Question::kSubject)] = "kept subject";
  recalled[static_cast<size_t>(Question::kBody)] = "kept body";
  recalled[static_cast<size_t>(Question::kBreakingChange)] = "kept note";
  recalled[static_cast<size_t>(Question::kCloses)] = "kept issues";
  EditorSession session(recalled);
  std::string up;
  for (int i = 0; i < 8; ++i) up += kUp;
  session.Answer("(必填): ", "1\r");
  session.Answer("影响范围(必填): ", "ui\r");
  // Earlier: "1", "ui", then the kept subject; Up goes no further than "1",
  // and never to another question's kept answer.
  session.Answer("简短描述(必填): ", up + "\r");
  session.Answer("完整描述(选填): ", "\r");
  // Held at the oldest, "1", one Down is the next one, "ui".
  session.Answer("方法进行描述(选填):", up + std::string(kDown) + "\r");
  session.Answer("issues(选填): ", "\r");
  EXPECT_EQ(session.Answers(), "feat\nui\n1\n-\nui\n-\n");
}

// An Escape waits for the rest of its key's sequence, which may come in a
// read of its own a little later (over ssh, through tmux).
TEST(TerminalEditor, AKeysSequenceInTwoReadsIsThatKey) {
  for (std::string_view mode : kModes) {
    SCOPED_TRACE(mode);
    EditorSession session(RecalledAnswers{}, std::string(mode));
    session.Answer("(必填): ", "1\r");
    // F5, which inserts nothing.
    session.Answer("影响范围(必填): ", "ab\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    session.Type("[15~c\r");
    // Up, which brings back "abc".
    session.Answer("简短描述(必填): ", "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    session.Type("[A\r");
    session.Answer("完整描述(选填): ", "\r");
    session.Answer("方法进行描述(选填):", "\r");
    session.Answer("issues(选填): ", "\r");
    EXPECT_EQ(session.Answers(), "feat\nabc\nabc\n-\n-\n-\n");
  }
}

// The start of a sequence that nothing completes is dropped whole: not
// taken for the Escape key (Meta in emacs mode, command mode in vi's).
TEST(TerminalEditor, ASequenceCutShortIsDroppedAndTypingGoesOn) {
  for (std::string_view mode : kModes) {
    SCOPED_TRACE(mode);
    EditorSession session(RecalledAnswers{}, std::string(mode));
    session.Answer("(必填): ", "1\r");
    session.Answer("影响范围(必填): ", "ab\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.Type("x\r");
    session.Answer("简短描述(必填): ", "s\r");
    session.Answer("完整描述(选填): ", "\r");
    session.Answer("方法进行描述(选填):", "\r");
    session.Answer("issues(选填): ", "\r");
    EXPECT_EQ(session.Answers(), "feat\nabx\ns\n-\n-\n-\n");
  }
}

}  // namespace
}  // namespace gitcmt
