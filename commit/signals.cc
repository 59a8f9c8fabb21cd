// SPDX-License-Identifier: MIT
#include "commit/signals.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace gitcmt {
namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What the signal handler may touch: plain data, written with the guarded
// signals blocked, so that the handler never sees it half changed.
char g_file_path[PATH_MAX + 1];
volatile sig_atomic_t g_file_live = 0;
volatile sig_atomic_t g_file_owner = 0;
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_pending = 0;

struct sigaction g_saved_actions[std::size(kGuardedSignals)];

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
  if (g_file_live != 0 && g_file_owner == getpid()) unlink(g_file_path);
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

}  // namespace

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

BlockedSignals::BlockedSignals() {
  sigset_t set = GuardedSet();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

BlockedSignals::~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

bool GuardFile(std::string_view path) {
  if (path.size() >= sizeof g_file_path) return false;
  std::memcpy(g_file_path, path.data(), path.size());
  g_file_path[path.size()] = '\0';
  g_file_owner = getpid();
  g_file_live = 1;
  return true;
}

void UnguardFile() { g_file_live = 0; }

void GuardChild(pid_t pid) { g_child = pid; }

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
