// SPDX-License-Identifier: MIT
// Runs the built git-cmt on a pseudo-terminal, as a user at a terminal runs
// it: every answer is typed only once its question is on the screen, so a
// question left in a buffer instead of shown stalls the run (caught by a hang
// guard), and the end-of-input key, which on a terminal only empties the
// answer being typed, must not end the dialogue.
//
// The terminal has echo and output processing turned off, so what is read
// from it is exactly what the tool wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kGitCmt = GIT_CMT_PATH;

// How long to wait for the tool before taking it for hung; no check depends
// on how fast it is.
constexpr std::chrono::seconds kHangGuard{20};

const std::string kTypeList =
    "[1] feat:\t新的功能\n"
    "[2] fix:\t修补错误\n"
    "[3] docs:\t文档修改\n"
    "[4] style:\t格式变化\n"
    "[5] refactor:\t重构代码\n"
    "[6] perf:\t性能提高\n"
    "[7] test:\t测试用例\n"
    "[8] chore:\t构建变动\n";
const std::string kTypeQuestion = "选择或输入一个提交类型(必填): ";
const std::string kScopeQuestion = "说明本次提交的影响范围(必填): ";
const std::string kSubjectQuestion = "对本次提交进行简短描述(必填): ";
const std::string kBodyQuestion = "对本次提交进行完整描述(选填): ";
const std::string kBreakingQuestion =
    "如果当前代码版本与上一版本不兼容, "
    "对变动、变动的理由及迁移的方法进行描述(选填): ";
const std::string kClosesQuestion =
    "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// An argument or environment vector in the form exec wants, built before a
// fork so that the child allocates nothing.
class CStrings {
 public:
  explicit CStrings(const std::vector<std::string>& strings)
      : strings_(strings) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

struct Captured {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string output;
};

// Runs `argv` (looked up in PATH) in `cwd` with `env`, stdin on /dev/null,
// and returns its status and its stdout and stderr together.
Captured Capture(const std::vector<std::string>& argv, const fs::path& cwd,
                 const std::vector<std::string>& env) {
  CStrings args(argv);
  CStrings envp(env);
  std::string dir = cwd.string();
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    if (chdir(dir.c_str()) == 0) execvpe(args.get()[0], args.get(), envp.get());
    _exit(127);
  }
  close(fds[1]);
  Captured result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// git-cmt running on the slave side of a pseudo-terminal, seen and typed to
// through the master side.
class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Starts the tool in `cwd` with `env`, as the leader of a new session whose
  // controlling terminal is the slave side.
  testing::AssertionResult Start(const fs::path& cwd,
                                 const std::vector<std::string>& env) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
      return testing::AssertionFailure() << "openpty: " << strerror(errno);
    }
    termios mode;
    if (tcgetattr(slave, &mode) != 0) {
      return testing::AssertionFailure() << "tcgetattr: " << strerror(errno);
    }
    // Line editing (and so the end-of-input key) stays; echo and the output
    // translation of "\n" into "\r\n" go.
    mode.c_lflag |= ICANON;
    mode.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
    mode.c_oflag &= ~OPOST;
    mode.c_cc[VEOF] = 0x04;
    if (tcsetattr(slave, TCSANOW, &mode) != 0) {
      return testing::AssertionFailure() << "tcsetattr: " << strerror(errno);
    }

    CStrings args({kGitCmt});
    CStrings envp(env);
    std::string dir = cwd.string();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      if (slave > STDERR_FILENO) close(slave);
      close(master_);
      if (chdir(dir.c_str()) == 0) execve(kGitCmt, args.get(), envp.get());
      _exit(127);
    }
    close(slave);
    if (pid_ < 0) {
      return testing::AssertionFailure() << "fork: " << strerror(errno);
    }
    return testing::AssertionSuccess();
  }

  // Waits until the terminal shows `text` right after what was already
  // matched, and fails when it shows something else there, closes, or
  // nothing comes within the hang guard.
  testing::AssertionResult Expect(std::string_view text) {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (transcript_.size() < matched_ + text.size()) {
      if (transcript_.compare(matched_, std::string::npos, text.data(),
                              transcript_.size() - matched_) != 0) {
        break;  // already different
      }
      if (!ReadSome(deadline)) break;
    }
    std::string_view shown = std::string_view(transcript_).substr(matched_);
    if (!shown.starts_with(text)) {
      return testing::AssertionFailure()
             << "the terminal shows\n[" << shown << "]\nwhere\n[" << text
             << "]\nwas expected (" << (closed_ ? "terminal closed" : "open")
             << ")";
    }
    matched_ += text.size();
    return testing::AssertionSuccess();
  }

  // Types `keys` as a user would.
  testing::AssertionResult Type(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t n = write(master_, keys.data(), keys.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        return testing::AssertionFailure() << "write: " << strerror(errno);
      }
      keys.remove_prefix(static_cast<size_t>(n));
    }
    return testing::AssertionSuccess();
  }

  // Reads until the tool has closed the terminal; returns what came after
  // the last match.
  std::string ReadToEnd() {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!closed_ && ReadSome(deadline)) {
    }
    std::string rest = transcript_.substr(matched_);
    matched_ = transcript_.size();
    return rest;
  }

  // Waits for the tool to end; returns its exit status, or -1 when it was
  // ended by a signal or not seen to end within the hang guard.
  int Wait() {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    int status = 0;
    while (true) {
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() > deadline) return -1;
      usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& transcript() const { return transcript_; }

 private:
  // Reads what the terminal has, waiting until `deadline`; false when
  // nothing came or the terminal closed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready = {master_, POLLIN, 0};
      int polled = poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return false;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // EIO once every slave descriptor is closed
        closed_ = true;
        return false;
      }
      transcript_.append(buffer, static_cast<size_t>(n));
      return true;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string transcript_;
  size_t matched_ = 0;
  bool closed_ = false;
};

// A fresh repository with one staged file, in a temporary directory that
// also holds HOME, the global git configuration and TMPDIR.
class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "git-cmt-pty-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << strerror(errno);
    dir_ = pattern;
    repo_ = dir_ / "repo";
    tmp_ = dir_ / "tmp";
    fs::create_directories(dir_ / "home");
    fs::create_directories(tmp_);
    std::ofstream(dir_ / "home" / "gitconfig")
        << "[init]\n\tdefaultBranch = master\n";

    const char* path = getenv("PATH");
    env_ = {
        "HOME=" + (dir_ / "home").string(),
        "GIT_CONFIG_NOSYSTEM=1",
        "GIT_CONFIG_GLOBAL=" + (dir_ / "home" / "gitconfig").string(),
        "GIT_CEILING_DIRECTORIES=" + dir_.string(),
        "GIT_AUTHOR_NAME=A U Thor",
        "GIT_AUTHOR_EMAIL=author@example.com",
        "GIT_AUTHOR_DATE=1112911993 -0700",
        "GIT_COMMITTER_NAME=C O Mitter",
        "GIT_COMMITTER_EMAIL=committer@example.com",
        "GIT_COMMITTER_DATE=1112912053 -0700",
        "LC_ALL=C",
        "TZ=UTC",
        "TERM=dumb",
        "TMPDIR=" + tmp_.string(),
        std::string("PATH=") + (path != nullptr && *path != '\0'
                                    ? path
                                    : "/usr/local/bin:/usr/bin:/bin"),
    };
    ASSERT_EQ(Git({"init", "-q", repo_.string()}, dir_).status, 0);
    std::ofstream(repo_ / "a.txt") << "first line\n";
    ASSERT_EQ(Git({"add", "a.txt"}).status, 0);
  }

  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(tmp_)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("git_commit_"))
          << "message file left behind: " << entry.path();
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  Captured Git(std::vector<std::string> args, const fs::path& cwd = {}) {
    args.insert(args.begin(), "git");
    return Capture(args, cwd.empty() ? repo_ : cwd, env_);
  }

  std::string LastMessage() { return Git({"log", "-1", "--format=%B"}).output; }

  fs::path dir_;
  fs::path repo_;
  fs::path tmp_;
  std::vector<std::string> env_;
};

TEST_F(PtyTest, EachQuestionIsShownBeforeItsAnswerIsTyped) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Start(repo_, env_));

  // The question, with the line feed written after the previous answer, and
  // the keys typed once it is on the screen (Enter sends "\r", which the
  // terminal hands over as "\n"; a bare "\n" must do as well).
  const std::vector<std::pair<std::string, std::string>> steps = {
      {kTypeList + kTypeQuestion, "1\r"},
      {"\n" + kScopeQuestion, "ui\n"},
      {"\n" + kSubjectQuestion, "type  on a terminal\r"},
      {"\n" + kBodyQuestion, " a body \r"},
      {"\n" + kBreakingQuestion, "\r"},
      {"\n" + kClosesQuestion, "#5\r"},
  };
  for (const auto& [question, keys] : steps) {
    ASSERT_TRUE(terminal.Expect(question));
    ASSERT_TRUE(terminal.Type(keys));
  }
  ASSERT_TRUE(terminal.Expect("\n"));
  std::string git_output = terminal.ReadToEnd();
  EXPECT_EQ(terminal.Wait(), 0) << terminal.transcript();
  std::string short_hash = Git({"rev-parse", "--short", "HEAD"}).output;
  if (short_hash.ends_with("\n")) short_hash.pop_back();
  EXPECT_TRUE(git_output.starts_with("[master (root-commit) " + short_hash +
                                     "] feat(ui): type  on a terminal\n"))
      << git_output;
  EXPECT_TRUE(git_output.ends_with("\n")) << git_output;

  // git ends the stored message with a line feed; %B adds one more.
  EXPECT_EQ(LastMessage(),
            "feat(ui): type  on a terminal\n\na body\n\nCloses fix #5\n\n");
}

TEST_F(PtyTest, EndOfInputKeyOnlyEmptiesTheAnswer) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Start(repo_, env_));

  // Ctrl-D at the start of a line: the read gets nothing, the question is
  // asked again, and the run goes on.
  ASSERT_TRUE(terminal.Expect(kTypeList + kTypeQuestion));
  ASSERT_TRUE(terminal.Type("\x04"));
  ASSERT_TRUE(terminal.Expect("\n" + kTypeList + kTypeQuestion));
  ASSERT_TRUE(terminal.Type("fix\r"));
  ASSERT_TRUE(terminal.Expect("\n" + kScopeQuestion));
  ASSERT_TRUE(terminal.Type("\x04"));
  ASSERT_TRUE(terminal.Expect("\n" + kScopeQuestion));
  ASSERT_TRUE(terminal.Type("\x04"));
  ASSERT_TRUE(terminal.Expect("\n" + kScopeQuestion));
  ASSERT_TRUE(terminal.Type("core\r"));
  ASSERT_TRUE(terminal.Expect("\n" + kSubjectQuestion));
  ASSERT_TRUE(terminal.Type("go on after end of input\r"));
  for (const std::string& question :
       {kBodyQuestion, kBreakingQuestion, kClosesQuestion}) {
    ASSERT_TRUE(terminal.Expect("\n" + question));
    ASSERT_TRUE(terminal.Type("\r"));
  }
  ASSERT_TRUE(terminal.Expect("\n"));
  std::string git_output = terminal.ReadToEnd();
  EXPECT_EQ(terminal.Wait(), 0) << terminal.transcript();
  EXPECT_TRUE(git_output.starts_with("[master (root-commit) ")) << git_output;
  EXPECT_EQ(LastMessage(), "fix(core): go on after end of input\n\n");
}

}  // namespace
