// SPDX-License-Identifier: MIT
#include "commit/background.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>

namespace gitcmt {
namespace {

// In the child: a SIGTERM or SIGHUP (the tool's end, passed on by the
// system) ends the child's whole group, the programs it runs too.
void EndGroup(int /*signal*/) { kill(0, SIGKILL); }

[[noreturn]] void RunChild(const std::function<std::string()>& work,
                           pid_t parent, int read_end, int write_end) {
  setpgid(0, 0);
  // The tool's own handlers (a terminal editor's, say) are not the child's.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                     SIGWINCH, SIGPIPE}) {
    sigaction(signal, &action, nullptr);
  }
  action.sa_handler = EndGroup;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  // The tool may have ended before the line above.
  if (getppid() != parent) _exit(1);
  close(read_end);
  fcntl(write_end, F_SETFL, 0);  // waits for room, however long the text
  std::string text;
  try {
    text = work();
  } catch (...) {
    _exit(1);
  }
  const char* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(write_end, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    next += n;
    left -= static_cast<size_t>(n);
  }
  _exit(0);
}

}  // namespace

BackgroundWork::BackgroundWork(const std::function<std::string()>& work) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) RunChild(work, parent, ends[0], ends[1]);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return;
  }
  // Set on both sides, so that the group exists before either goes on.
  setpgid(pid, pid);
  pid_ = pid;
  read_end_ = ends[0];
}

BackgroundWork::~BackgroundWork() { Stop(); }

std::optional<std::string> BackgroundWork::TakeIfDone() {
  if (pid_ == 0) return std::nullopt;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(read_end_, buffer, sizeof buffer);
    if (n > 0) {
      received_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return std::nullopt;
    break;  // the end of the pipe, or a failed read
  }
  // The child has closed the pipe by ending, or is about to.
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  pid_ = 0;
  close(read_end_);
  read_end_ = -1;
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    received_.clear();
    return std::nullopt;
  }
  return std::move(received_);
}

void BackgroundWork::Stop() {
  if (pid_ != 0) {
    if (kill(-pid_, SIGKILL) != 0) kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }
  if (read_end_ >= 0) {
    close(read_end_);
    read_end_ = -1;
  }
}

}  // namespace gitcmt
