// SPDX-License-Identifier: MIT
#include "dialogue/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace gitcmt {
namespace {

// The mode the terminal was in when the editor opened. Written once, before
// any handler that reads it is installed.
termios g_found_mode;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

// Ending and stopping signals find the terminal as the editor found it: the
// handler puts the mode back, then lets the signal take its default course.
// When a stop ends, the handler is set up again and the answer is drawn anew
// by the reading side, which sees the read interrupted.
void OnSignal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGWINCH) {
    g_resized = 1;
  } else if (signal == SIGCONT) {
    g_continued = 1;
  } else {
    RestoreFoundMode();
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    struct sigaction mine;
    sigaction(signal, &default_action, &mine);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &just_this, &before);
    raise(signal);  // ends the tool here, or stops it until it is continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal, &mine, nullptr);
    g_continued = 1;
  }
  errno = saved_errno;
}

}  // namespace

bool SaveFoundMode() { return tcgetattr(STDIN_FILENO, &g_found_mode) == 0; }

void RestoreFoundMode() { tcsetattr(STDIN_FILENO, TCSANOW, &g_found_mode); }

bool TerminalChanged() { return g_continued != 0 || g_resized != 0; }

bool TakeStopEnded() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

bool TakeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

void ForgetTerminalChanges() {
  g_resized = 0;
  g_continued = 0;
}

SignalHandlers::SignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kHandledSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: the read that a signal interrupts returns, so that a
  // resize or the end of a stop is seen at once.
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN) {
      sigaction(kHandledSignals[i], &action, nullptr);
    }
  }
}

SignalHandlers::~SignalHandlers() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &saved_[i], nullptr);
  }
}

}  // namespace gitcmt
