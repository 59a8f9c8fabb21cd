// SPDX-License-Identifier: MIT
#include "dialogue/terminal_mode.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace gitcmt {
namespace {

// Runs `body` in a child whose standard input is a fresh pseudo-terminal
// with echo on; returns the child's wait status, and in `echo_after`
// whether the terminal echoes once the child has ended.
template <typename Body>
int OnTerminal(Body body, bool& echo_after) {
  int master;
  int terminal;
  // The child gets the terminal side as its standard input. The parent keeps its own descriptor
  // open so it can read the mode after the child ends.
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty";
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core = {0, 0};  // SIGQUIT leaves no core file behind
    setrlimit(RLIMIT_CORE, &no_core);
    dup2(terminal, STDIN_FILENO);
    // _exit ends the child with the body's result without running the exit handlers it inherited
    // through fork.
    _exit(body());
  }
  int status = -1;
  waitpid(pid, &status, 0);
  // This is read after waitpid, so it is the mode the child left behind.
  termios mode = {};
  tcgetattr(terminal, &mode);
  echo_after = (mode.c_lflag & ECHO) != 0;
  close(terminal);
  close(master);
  return status;
}

// Turns echo off, as the editor's mode does.
int EchoOff() {
  termios mode = {};
  tcgetattr(STDIN_FILENO, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

TEST(TerminalMode, AnEndingSignalPutsTheModeBackAndEndsByThatSignal) {
  // Each ending signal must end the child by that same signal, as WTERMSIG shows, and must leave
  // echo back on as it was found.
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    bool echo = false;
    const int status = OnTerminal(
        [signal] {
          // A result of 3 means setup failed, and the status check then reports it.
          if (!SaveFoundMode() || EchoOff() != 0) return 3;
          SignalHandlers handlers;
          raise(signal);
          return 4;  // not reached
        },
        echo);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(echo);
  }
}

TEST(TerminalMode, AResizeAndTheEndOfAStopAreNotedOnceEach) {
  bool echo = false;
  const int status = OnTerminal(
      [] {
        if (!SaveFoundMode()) return 3;
        SignalHandlers handlers;
        // Nothing may be noted before any signal comes.
        if (TerminalChanged()) return 4;
        raise(SIGWINCH);
        // raise runs the handler before it returns. TerminalChanged only looks, while TakeResized
        // clears the flag, so a second take gives false.
        if (!TerminalChanged() || !TakeResized() || TakeResized()) return 5;
        raise(SIGCONT);
        // Once both have been taken, TerminalChanged reports nothing.
        if (!TakeStopEnded() || TakeStopEnded() || TerminalChanged()) return 6;
        raise(SIGWINCH);
        raise(SIGCONT);
        // Both flags are set again and then dropped together.
        ForgetTerminalChanges();
        return TerminalChanged() ? 7 : 0;
      },
      echo);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(TerminalMode, ASignalIgnoredAtStartStaysIgnoredAndTheOldHandlersComeBack) {
  bool echo = false;
  const int status = OnTerminal(
      [] {
        if (!SaveFoundMode()) return 3;
        // SIGHUP is ignored before the handlers are installed, so the constructor must leave it
        // ignored.
        signal(SIGHUP, SIG_IGN);
        {
          SignalHandlers handlers;
          raise(SIGHUP);  // ignored: the child goes on
          struct sigaction now;
          sigaction(SIGTERM, nullptr, &now);
          // SIGTERM, which was not ignored, must carry the installed handler while `handlers`
          // lives.
          if (now.sa_handler == SIG_DFL) return 4;
        }
        struct sigaction after;
        // After the destructor has run, SIGHUP is still ignored and SIGTERM is back to its
        // default.
        sigaction(SIGHUP, nullptr, &after);
        if (after.sa_handler != SIG_IGN) return 5;
        sigaction(SIGTERM, nullptr, &after);
        return after.sa_handler == SIG_DFL ? 0 : 6;
      },
      echo);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace gitcmt
