// SPDX-License-Identifier: MIT
#include "commit/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <utility>

#include "commit/capture.h"
#include "commit/signals.h"
#include "commit/system_failure.h"

// POSIX has the program declare it; glibc also does when _GNU_SOURCE is set.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace gitcmt {
namespace {

// SIGCHLD at its default from the first `HoldDefaultChildSignal` to the
// last `ReleaseDefaultChildSignal`, which restores what was found: a parent
// that started us with SIGCHLD ignored would otherwise have the kernel reap
// git before we can read its exit status. Counted, as runs that overlap
// (`CapturedRun`) hold it each; the tool has one thread.
int g_child_signal_holders = 0;
struct sigaction g_found_child_signal;

void HoldDefaultChildSignal() {
  if (g_child_signal_holders++ > 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &action, &g_found_child_signal);
}

void ReleaseDefaultChildSignal() {
  if (--g_child_signal_holders > 0) return;
  sigaction(SIGCHLD, &g_found_child_signal, nullptr);
}

// Holds SIGCHLD's default for its lifetime.
class DefaultChildSignal {
 public:
  DefaultChildSignal() { HoldDefaultChildSignal(); }
  ~DefaultChildSignal() { ReleaseDefaultChildSignal(); }
  DefaultChildSignal(const DefaultChildSignal&) = delete;
  DefaultChildSignal& operator=(const DefaultChildSignal&) = delete;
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
  int Release() { return std::exchange(fd_, -1); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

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
  if (error != 0) return SystemFailure("exec", program, error);
  GuardChild(pid);
  return std::nullopt;
}

// Starts `program` as `Spawn` does, by a fork that returns at once: the
// child writes the errno of an exec that failed to `report`, whose read end
// `report_end` is. Until the exec, the child calls only what is safe
// between a fork and an exec, with every signal blocked.
std::optional<Failure> Fork(const std::string& program,
                            const std::vector<std::string>& args, int output,
                            pid_t& pid, int& report_end) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return SystemFailure("pipe", "", errno);
  Fd report_read(report[0]);
  Fd report_write(report[1]);
  Fd null_input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_input.get() < 0) return SystemFailure("exec", program, errno);
  BlockedSignals blocked;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  pid = fork();
  if (pid == 0) {
    // The dispositions a program starts with: an ignored signal would stay
    // ignored across the exec (a caught one goes back to its default).
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
      sigaction(signal, &default_action, nullptr);
    }
    const int moves[][2] = {{null_input.get(), STDIN_FILENO},
                            {output, STDOUT_FILENO},
                            {output, STDERR_FILENO}};
    for (const auto& move : moves) {
      // dup2 onto itself would leave the close-on-exec flag.
      if (move[0] == move[1]) {
        fcntl(move[1], F_SETFD, 0);
      } else {
        dup2(move[0], move[1]);
      }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), environ);
    const int error = errno;
    if (write(report_write.get(), &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  const int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return SystemFailure("exec", program, error);
  GuardChild(pid);
  report_end = report_read.Release();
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
    GuardChild(0);
  }
  if (wait_error != 0) {
    result.failure = SystemFailure("wait", program, wait_error);
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

CapturedRun::~CapturedRun() {
  if (pid_ == 0) return;
  kill(pid_, SIGKILL);
  close(read_end_);
  if (report_end_ >= 0) close(report_end_);
  RunResult ignored;
  WaitForChild(program_, pid_, ignored);
  ReleaseDefaultChildSignal();
}

std::optional<Failure> CapturedRun::Start(const std::string& program,
                                          const std::vector<std::string>& args,
                                          int timeout_ms, bool at_once) {
  kill_at_ = std::chrono::steady_clock::time_point::max();
  if (timeout_ms >= 0) {
    kill_at_ = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(timeout_ms);
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return SystemFailure("pipe", "", errno);
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);
  HoldDefaultChildSignal();
  pid_t pid = 0;
  std::optional<Failure> failure =
      at_once ? Fork(program, args, write_end.get(), pid, report_end_)
              : Spawn(program, args, write_end.get(), pid);
  if (failure) {
    ReleaseDefaultChildSignal();
    return failure;
  }
  program_ = program;
  pid_ = pid;
  read_end_ = read_end.Release();
  return std::nullopt;
}

RunResult CapturedRun::Finish(int linger_ms) {
  RunResult result;
  ReadUntilEnd(read_end_, pid_, linger_ms, kill_at_, result.output);
  close(read_end_);
  read_end_ = -1;
  WaitForChild(program_, pid_, result);
  pid_ = 0;
  ReleaseDefaultChildSignal();
  if (report_end_ >= 0) {
    // The child has ended: what it wrote is there, or nothing is.
    int error = 0;
    if (read(report_end_, &error, sizeof error) ==
        static_cast<ssize_t>(sizeof error)) {
      result = RunResult{};
      result.failure = SystemFailure("exec", program_, error);
    }
    close(report_end_);
    report_end_ = -1;
  }
  return result;
}

RunResult RunCaptured(const std::string& program,
                      const std::vector<std::string>& args, int linger_ms,
                      int timeout_ms) {
  CapturedRun run;
  if (std::optional<Failure> failure = run.Start(program, args, timeout_ms)) {
    RunResult result;
    result.failure = std::move(failure);
    return result;
  }
  return run.Finish(linger_ms);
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

}  // namespace gitcmt
