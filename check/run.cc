// SPDX-License-Identifier: MIT
#include "check/run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/text.h"
#include "check/check.h"
#include "commit/posix.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace gitcmt {
namespace {

constexpr size_t kChunk = size_t{64} << 10;

void WriteLine(std::ostream& err, std::string text) {
  text += '\n';
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

Failure SystemFailure(std::string_view operation, std::string_view path,
                      int error) {
  return Failure{std::string(operation) + ": " + Quote(path) + ": " +
                 strerror(error)};
}

// The git that $PATH finds, through an absolute entry only, as a commit
// runs it.
std::optional<Failure> FindGit(std::string& path) {
  std::optional<std::string> found = FindInPath("git", std::getenv("PATH"));
  if (!found) {
    return Failure{"exec: \"git\": executable file not found in $PATH"};
  }
  if (found->front() != '/') {
    return Failure{
        "exec: \"git\": cannot run executable found relative to current "
        "directory"};
  }
  path = std::move(*found);
  return std::nullopt;
}

bool ColourFor(int fd) {
  return isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr;
}

// Reads all of `fd` into `text`.
std::optional<Failure> ReadAll(int fd, std::string_view name,
                               std::string& text) {
  std::vector<char> buffer(kChunk);
  while (true) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      text.append(buffer.data(), static_cast<size_t>(n));
    } else if (n == 0) {
      return std::nullopt;
    } else if (errno != EINTR) {
      return SystemFailure("read", name, errno);
    }
  }
}

std::optional<Failure> ReadGitConfig(std::string& output) {
  std::string git;
  if (auto failure = FindGit(git)) return failure;
  RunResult run = RunCaptured(
      git, {"git", "config", "-z", "--get-regexp",
            "^(core\\.commentchar|core\\.commentstring|commit\\.cleanup)$"});
  if (run.failure) return run.failure;
  // Status 1 is git's "none of them is set".
  if (run.signal != 0) {
    return Failure{"git config 被信号 " + std::to_string(run.signal) + " 终止"};
  }
  if (run.status != 0 && run.status != 1) {
    return Failure{"git config 以状态 " + std::to_string(run.status) +
                   " 结束: " + std::string(TrimSpace(run.output))};
  }
  output = std::move(run.output);
  return std::nullopt;
}

// A `git log` started with its standard output on a pipe that the tool
// reads, its standard error the tool's own (git says there what it could
// not resolve) and its standard input on /dev/null.
class GitLog : public LogSource {
 public:
  ~GitLog() override {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) Wait();
  }

  std::optional<Failure> Start(const std::string& git,
                               const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return SystemFailure("pipe", git, errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Writing to a pipe, git flushes its output after every commit unless
    // GIT_FLUSH says otherwise: a write and a switch to the tool each.
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("GIT_FLUSH=")) {
        envp.push_back(*entry);
      }
    }
    std::string no_flush = "GIT_FLUSH=0";
    envp.push_back(no_flush.data());
    envp.push_back(nullptr);
    const int error = posix_spawn(&pid_, git.c_str(), &actions, &attr,
                                  argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    fd_ = fds[0];
    if (error != 0) {
      pid_ = 0;
      return SystemFailure("fork/exec", git, error);
    }
    return std::nullopt;
  }

  long Read(char* buffer, size_t size) override {
    while (true) {
      ssize_t n = read(fd_, buffer, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  std::optional<Failure> Finish() override {
    close(fd_);
    fd_ = -1;
    const int status = Wait();
    if (status < 0) return SystemFailure("wait", "git log", errno);
    if (WIFSIGNALED(status)) {
      return Failure{"git log 被信号 " + std::to_string(WTERMSIG(status)) +
                     " 终止"};
    }
    if (WEXITSTATUS(status) != 0) {
      return Failure{"git log 以状态 " + std::to_string(WEXITSTATUS(status)) +
                     " 结束"};
    }
    return std::nullopt;
  }

 private:
  int Wait() {
    int status = 0;
    pid_t pid = pid_;
    pid_ = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return status;
  }

  pid_t pid_ = 0;
  int fd_ = -1;
};

}  // namespace

int CheckMessageText(std::string_view where, std::string_view text,
                     const MessageCheckSystem& system, std::ostream& err) {
  GitSettings settings;
  if (CommentsMayMatter(text) && system.read_config) {
    std::string output;
    if (auto failure = system.read_config(output)) {
      WriteLine(err, failure->text);
      return 2;
    }
    settings = ParseConfigList(output);
  }
  const CleanupRules rules = RulesFor(settings, system.editor_used, text);
  const std::vector<MessageLine> lines = CleanUp(text, rules);
  const CheckResult result = CheckLines(lines);
  WriteProblems(where, result, std::nullopt, system.colour, err);
  return result.verdict == CheckResult::Verdict::kBroken ? 1 : 0;
}

int CheckLog(std::string_view range, LogSource& log, bool colour,
             std::ostream& err) {
  LogSplitter splitter;
  size_t checked = 0;
  size_t skipped = 0;
  size_t broken = 0;
  // Only the whitespace clean-up: git has stored the message as it is, and
  // a line that starts with "#" is text now.
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = false,
                           .cut_at_scissors = false,
                           .comment = "#"};
  auto take = [&](const LogSplitter::Entry& entry) {
    ++checked;
    if (entry.parents > 1) {
      ++skipped;
      return;
    }
    const std::vector<MessageLine> lines = CleanUp(entry.message, rules);
    const CheckResult result = CheckLines(lines);
    if (result.verdict == CheckResult::Verdict::kSkipped) ++skipped;
    if (result.verdict != CheckResult::Verdict::kBroken) return;
    ++broken;
    WriteProblems(entry.id, result, lines.front().text, colour, err);
  };
  const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(kChunk);
  std::optional<Failure> failure;
  while (true) {
    const long n = log.Read(buffer.get(), kChunk);
    if (n < 0) {
      failure = SystemFailure("read", "git log", errno);
      break;
    }
    if (n == 0) break;
    splitter.Feed({buffer.get(), static_cast<size_t>(n)}, take);
  }
  if (auto finished = log.Finish(); finished && !failure) failure = finished;
  if (!failure && splitter.Pending()) {
    failure = Failure{"git log 的输出在提交中间结束"};
  }
  if (failure) {
    WriteLine(err, failure->text + "，无法检查范围 " + Quote(range));
    return 2;
  }
  if (checked == 0) {
    WriteLine(err, "范围 " + Quote(range) + " 内没有任何提交");
    return 2;
  }
  WriteLine(err, RangeSummary(checked, skipped, broken));
  return broken > 0 ? 1 : 0;
}

int CheckFile(std::string_view path, std::ostream& err) {
  std::string text;
  const bool stdin_file = path == "-";
  const std::string name = stdin_file ? "<标准输入>" : std::string(path);
  std::optional<Failure> failure;
  if (stdin_file) {
    failure = ReadAll(STDIN_FILENO, "-", text);
  } else {
    const std::string file(path);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failure = SystemFailure("open", path, errno);
    } else {
      failure = ReadAll(fd, path, text);
      close(fd);
    }
  }
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  const char* editor = std::getenv("GIT_EDITOR");
  const MessageCheckSystem system{
      .editor_used = editor == nullptr || std::string_view(editor) != ":",
      .colour = ColourFor(STDERR_FILENO),
      .read_config = &ReadGitConfig};
  return CheckMessageText(name, text, system, err);
}

int CheckRange(std::string_view range, std::ostream& err) {
  std::string git;
  GitLog log;
  std::optional<Failure> failure = FindGit(git);
  if (!failure) {
    failure = log.Start(git, {"git", "log", "-z", "--no-show-signature",
                              "--no-color", "--format=%h %p%n%B",
                              "--end-of-options", std::string(range), "--"});
  }
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  return CheckLog(range, log, ColourFor(STDERR_FILENO), err);
}

}  // namespace gitcmt
