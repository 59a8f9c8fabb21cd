// SPDX-License-Identifier: MIT
#include "commit/posix.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/text.h"

// POSIX has the program declare it; glibc also does when _GNU_SOURCE is set.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace gitcmt {
namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What the signal handler may touch: plain data, written with the guarded
// signals blocked, so that the handler never sees it half changed.
char g_temp_path[PATH_MAX + 1];
volatile sig_atomic_t g_temp_live = 0;
volatile sig_atomic_t g_temp_owner = 0;
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_pending = 0;

void OnGuardedSignal(int signal) {
  int saved_errno = errno;
  pid_t child = g_child;
  if (child > 0) {
    // A shell leaves the keyboard's signals to its foreground job, which
    // gets them from the terminal too; the others reach only us, so pass
    // them on and end the same way once git has.
    if (signal == SIGTERM || signal == SIGHUP) {
      kill(child, signal);
      g_pending = signal;
    }
    errno = saved_errno;
    return;
  }
  // Only the process that made the file removes it.
  if (g_temp_live != 0 && g_temp_owner == getpid()) unlink(g_temp_path);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  // Blocked while this handler runs, the signal is delivered with its
  // default action as soon as it returns.
  raise(signal);
  errno = saved_errno;
}

sigset_t GuardedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kGuardedSignals) sigaddset(&set, signal);
  return set;
}

// Keeps the guarded signals away for its lifetime, so that the handler's
// view of the temporary file and the child changes in one step.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t set = GuardedSet();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t old_;
};

struct sigaction g_saved_actions[std::size(kGuardedSignals)];

std::string SystemFailure(std::string_view operation, std::string_view path,
                          int error) {
  std::string text(operation);
  text += ": ";
  if (!path.empty()) {
    text += Quote(path);
    text += ": ";
  }
  text += std::strerror(error);
  return text;
}

// Restores SIGCHLD's default for its lifetime: a parent that started us with
// SIGCHLD ignored would otherwise have the kernel reap git before we can
// read its exit status.
class DefaultChildSignal {
 public:
  DefaultChildSignal() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &action, &old_);
  }
  ~DefaultChildSignal() { sigaction(SIGCHLD, &old_, nullptr); }
  DefaultChildSignal(const DefaultChildSignal&) = delete;
  DefaultChildSignal& operator=(const DefaultChildSignal&) = delete;

 private:
  struct sigaction old_;
};

// Spawn attributes and file actions for a child with /dev/null as its input,
// `output` as both its output streams (or, when `output` is negative, our
// own three streams), default signal dispositions and an empty signal mask.
class SpawnSetup {
 public:
  explicit SpawnSetup(int output) {
    posix_spawn_file_actions_init(&actions_);
    if (output >= 0) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                       O_RDONLY, 0);
      posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions_, output, STDERR_FILENO);
    }
    posix_spawnattr_init(&attr_);
    // Every signal, including the ones the C library keeps for itself and
    // that sigfillset() leaves out: otherwise they would reach git ignored.
    sigset_t all;
    std::memset(&all, 0xff, sizeof all);
    posix_spawnattr_setsigdefault(&attr_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Owns a file descriptor and closes it once.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads `fd` to its end into `output`. Once `child` has ended, whatever
// still holds the pipe open (a process git left in the background) gets
// `linger_ms` more milliseconds, so that it cannot keep us waiting. A child
// still running at `kill_at` (when it is not the end of time) is killed.
void ReadUntilEnd(int fd, pid_t child, int linger_ms,
                  std::chrono::steady_clock::time_point kill_at,
                  std::string& output) {
  using Clock = std::chrono::steady_clock;
  constexpr int kCheckEveryMs = 50;
  char buffer[65536];
  bool ended = false;
  Clock::time_point deadline;
  for (;;) {
    int timeout = kCheckEveryMs;
    if (!ended && kill_at != Clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          kill_at - Clock::now());
      timeout =
          static_cast<int>(std::clamp<long>(left.count(), 0, kCheckEveryMs));
    }
    if (ended) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      timeout = static_cast<int>(std::max<long>(0, left.count()));
    }
    pollfd ready = {fd, POLLIN, 0};
    int polled = poll(&ready, 1, timeout);
    if (polled < 0 && errno != EINTR) return;
    if (polled > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) return;
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
      } else if (errno != EINTR && errno != EAGAIN) {
        return;
      }
    }
    if (!ended) {
      siginfo_t info = {};
      if (waitid(P_PID, static_cast<id_t>(child), &info,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child) {
        ended = true;
        deadline = Clock::now() + std::chrono::milliseconds(linger_ms);
      } else if (Clock::now() >= kill_at) {
        kill(child, SIGKILL);
        kill_at = Clock::time_point::max();
      }
    } else if (Clock::now() >= deadline) {
      return;
    }
  }
}

}  // namespace

uint32_t SystemRandom() { return arc4random(); }

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') return "/tmp";
  return dir;
}

std::optional<Failure> TempFile::Create(std::string_view dir,
                                        const RandomSource& random) {
  Remove();
  std::string prefix(dir);
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  prefix += kPrefix;
  for (int i = 0; i < kMaxTries; ++i) {
    std::string path = prefix + std::to_string(random());
    BlockedSignals blocked;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Failure{SystemFailure("open", path, errno)};
    }
    path_ = std::move(path);
    fd_ = fd;
    if (path_.size() < sizeof g_temp_path) {
      std::memcpy(g_temp_path, path_.c_str(), path_.size() + 1);
      g_temp_owner = getpid();
      g_temp_live = 1;
      guarded_ = true;
    }
    // The umask may have taken bits that git, running as us, needs.
    if (fchmod(fd_, 0600) != 0) {
      Failure failure{SystemFailure("chmod", path_, errno)};
      Remove();
      return failure;
    }
    return std::nullopt;
  }
  return Failure{SystemFailure("createtemp", prefix + "*", EEXIST)};
}

std::optional<Failure> TempFile::Write(std::string_view data) {
  constexpr size_t kMaxChunk = size_t{1} << 30;
  while (!data.empty()) {
    ssize_t n = write(fd_, data.data(), std::min(data.size(), kMaxChunk));
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return Failure{SystemFailure("write", path_, n < 0 ? errno : EIO)};
    }
  }
  return std::nullopt;
}

void TempFile::Remove() {
  if (fd_ < 0) return;
  BlockedSignals blocked;
  if (guarded_) g_temp_live = 0;
  guarded_ = false;
  close(fd_);
  unlink(path_.c_str());
  fd_ = -1;
}

std::optional<std::string> FindInPath(std::string_view name,
                                      const char* path_list) {
  if (path_list == nullptr) return std::nullopt;
  std::string_view list(path_list);
  if (list.empty()) return std::nullopt;
  for (;;) {
    size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
        faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    list.remove_prefix(colon + 1);
  }
}

SignalScope::SignalScope() {
  g_pending = 0;
  struct sigaction action = {};
  action.sa_handler = OnGuardedSignal;
  action.sa_mask = GuardedSet();
  for (size_t i = 0; i < std::size(kGuardedSignals); ++i) {
    sigaction(kGuardedSignals[i], nullptr, &g_saved_actions[i]);
    // A signal we were started with ignored (nohup, a background job) stays
    // ignored, as it would in a shell.
    if (g_saved_actions[i].sa_handler != SIG_IGN) {
      sigaction(kGuardedSignals[i], &action, nullptr);
    }
  }
}

SignalScope::~SignalScope() {
  for (size_t i = 0; i < std::size(kGuardedSignals); ++i) {
    sigaction(kGuardedSignals[i], &g_saved_actions[i], nullptr);
  }
}

int SignalScope::TakePendingSignal() {
  BlockedSignals blocked;
  int signal = g_pending;
  g_pending = 0;
  return signal;
}

namespace {

// Starts `program` with `args` and `output` as SpawnSetup takes it, and makes
// it the child that the signal handler knows.
std::optional<Failure> Spawn(const std::string& program,
                             const std::vector<std::string>& args, int output,
                             pid_t& pid) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  SpawnSetup setup(output);
  BlockedSignals blocked;
  int error = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(),
                          argv.data(), environ);
  if (error != 0) return Failure{SystemFailure("exec", program, error)};
  g_child = pid;
  return std::nullopt;
}

// Waits for the child `pid` to end, reaps it, and tells in `result` how.
void WaitForChild(const std::string& program, pid_t pid, RunResult& result) {
  // Wait without reaping first, so that a SIGTERM passed on meanwhile can
  // only reach git, never a process that took over its number.
  siginfo_t info = {};
  int waited;
  do {
    waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  int wait_error = waited != 0 ? errno : 0;
  int status = 0;
  {
    BlockedSignals blocked;
    if (waited == 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    g_child = 0;
  }
  if (wait_error != 0) {
    result.failure = Failure{SystemFailure("wait", program, wait_error)};
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

RunResult RunCaptured(const std::string& program,
                      const std::vector<std::string>& args, int linger_ms,
                      int timeout_ms) {
  RunResult result;
  auto kill_at = std::chrono::steady_clock::time_point::max();
  if (timeout_ms >= 0) {
    kill_at = std::chrono::steady_clock::now() +
              std::chrono::milliseconds(timeout_ms);
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    result.failure = Failure{SystemFailure("pipe", "", errno)};
    return result;
  }
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);

  DefaultChildSignal child_signal;
  pid_t pid = 0;
  result.failure = Spawn(program, args, write_end.get(), pid);
  // Our copy of the write end would keep the pipe from ever ending.
  write_end.Close();
  if (result.failure) return result;

  ReadUntilEnd(read_end.get(), pid, linger_ms, kill_at, result.output);
  read_end.Close();
  WaitForChild(program, pid, result);
  return result;
}

RunResult RunAttached(const std::string& program,
                      const std::vector<std::string>& args) {
  RunResult result;
  DefaultChildSignal child_signal;
  pid_t pid = 0;
  result.failure = Spawn(program, args, -1, pid);
  if (!result.failure) WaitForChild(program, pid, result);
  return result;
}

void EndBySignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

}  // namespace gitcmt
