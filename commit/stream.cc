// SPDX-License-Identifier: MIT
#include "commit/stream.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "commit/path_search.h"
#include "commit/system_failure.h"

// Declared here because Start builds git's environment from `environ`, which posix_spawn is then
// given explicitly.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace gitcmt {
namespace {

// Writes all of `input` to `fd` and closes it. A git that ended early (it
// could not resolve an argument) makes the write fail with EPIPE, which is
// left to its status to tell: SIGPIPE is held back meanwhile and a pending
// one is taken.
void Feed(int fd, std::string_view input) {
  sigset_t pipe_signal;
  sigset_t old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // Blocking SIGPIPE for this thread turns a write to a pipe whose reader is gone into an EPIPE
  // failure instead of a signal that would end the tool.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  bool broken = false;
  while (!input.empty()) {
    const ssize_t n = write(fd, input.data(), input.size());
    if (n > 0) {
      input.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      broken = errno == EPIPE;
      break;
    }
  }
  // Closing the write end is what gives git the end of its input.
  close(fd);
  // The failed write left a SIGPIPE pending while it was blocked; sigtimedwait with a zero timeout
  // takes it, so restoring the mask does not deliver it.
  if (broken) {
    const timespec none{};
    while (sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

std::optional<Failure> ReadToEnd(
    OutputSource& source, std::string_view name,
    const std::function<void(std::string_view chunk)>& take) {
  // 64 << 10 is 65536 bytes per read; make_unique_for_overwrite leaves the buffer uninitialised,
  // since every read overwrites what it uses.
  constexpr size_t kChunk = size_t{64} << 10;
  const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(kChunk);
  std::optional<Failure> failure;
  while (true) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) {
      failure = SystemFailure("read", name, errno);
      break;
    }
    if (n == 0) break;
    take({buffer.get(), static_cast<size_t>(n)});
  }
  // Finish runs even after a failed read, so the child is always waited for; its failure is kept
  // only when no read failed.
  if (auto finished = source.Finish(); finished && !failure) {
    failure = finished;
  }
  return failure;
}

// The read end is closed before waiting: a git still writing gets EPIPE or the default SIGPIPE
// rather than blocking on a full pipe, so the wait can end.
GitStream::~GitStream() {
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) Wait();
}

std::optional<Failure> GitStream::Start(const std::vector<std::string>& args,
                                        std::string_view input,
                                        std::string_view name) {
  name_ = std::string(name);
  std::string git;
  if (auto failure = FindGit(git)) return failure;
  int out[2];
  // O_CLOEXEC keeps the tool's own ends out of git and out of any later child; the dup2 file
  // actions give git copies on 0 and 1 that do not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return SystemFailure("pipe", git, errno);
  int in[2] = {-1, -1};
  // A second pipe is made only for non-empty input; otherwise `in` stays at -1 and git's stdin is
  // opened on /dev/null.
  if (!input.empty() && pipe2(in, O_CLOEXEC) != 0) {
    const int error = errno;
    close(out[0]);
    close(out[1]);
    return SystemFailure("pipe", git, error);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Every signal is set to its default and none is blocked in git, whatever the tool inherited or
  // holds while it runs.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> full = {"git"};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(full.size() + 1);
  // The pointers point into `full`, which outlives the posix_spawn call that reads them.
  for (std::string& arg : full) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Writing to a pipe, git flushes its output after every commit unless
  // GIT_FLUSH says otherwise: a write and a switch to the tool each.
  std::vector<char*> envp;
  // Every inherited GIT_FLUSH entry is dropped before GIT_FLUSH=0 is added, so git sees exactly
  // one.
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
  // The parent's copy of the write end must go, or reads would never see end of file once git
  // exits; `fd_` is kept even when the spawn fails, so the destructor closes it.
  close(out[1]);
  fd_ = out[0];
  if (!input.empty()) close(in[0]);
  // posix_spawn returns its error number rather than setting errno, which is why `error` is passed
  // on.
  if (error != 0) {
    pid_ = 0;
    if (!input.empty()) close(in[1]);
    return SystemFailure("fork/exec", git, error);
  }
  // All of `input` is written before Start returns, so the caller's reads begin only after git has
  // been given all of it.
  if (!input.empty()) Feed(in[1], input);
  return std::nullopt;
}

long GitStream::Read(char* buffer, size_t size) {
  while (true) {
    const ssize_t n = read(fd_, buffer, size);
    // Only EINTR is retried; 0 is the end of the output, and -1 leaves errno for the caller.
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::optional<Failure> GitStream::Finish() {
  // Closing first ends a git still writing instead of leaving it blocked, so a caller that stops
  // reading early can still finish.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  const int status = Wait();
  if (status < 0) return SystemFailure("wait", name_, errno);
  // A signal death is told with the signal number, a non-zero exit with the status; either way the
  // text starts with `name_`.
  if (WIFSIGNALED(status)) {
    return Failure{name_ + " 被信号 " + std::to_string(WTERMSIG(status)) +
                   " 终止"};
  }
  if (WEXITSTATUS(status) != 0) {
    return Failure{name_ + " 以状态 " + std::to_string(WEXITSTATUS(status)) +
                   " 结束"};
  }
  return std::nullopt;
}

int GitStream::Wait() {
  int status = 0;
  const pid_t pid = pid_;
  // `pid_` is cleared before waiting, so the destructor never waits a second time, even when this
  // waitpid failed.
  pid_ = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace gitcmt
