// SPDX-License-Identifier: MIT
// The terminal's mode while the editor reads an answer, and the signals
// that come meanwhile. The mode the terminal is in when the editor opens is
// saved once. While an answer is read, an ending signal (Ctrl-C, Ctrl-\,
// SIGTERM, SIGHUP) finds the terminal put back in that mode and then ends
// the tool by that signal; a stopping one (Ctrl-Z, SIGTTIN, SIGTTOU) puts
// the mode back and stops the tool; and the end of a stop, or a resize of
// the window, is noted for the reading side, whose read it interrupts.
//
// Calling sequence:
//
//   if (!SaveFoundMode()) ...      // once, when the editor opens
//   {
//     SignalHandlers handlers;     // while one answer is read
//     ForgetTerminalChanges();
//     ... read; on EINTR, or when TerminalChanged():
//     if (TakeStopEnded()) ...     // draw it all again
//     if (TakeResized()) ...
//     RestoreFoundMode();
//   }
//   RestoreFoundMode();            // when the editor goes
#ifndef DIALOGUE_TERMINAL_MODE_H_
#define DIALOGUE_TERMINAL_MODE_H_

#include <signal.h>

#include <iterator>

namespace gitcmt {

/// Saves the mode of the terminal on standard input, for `RestoreFoundMode`
/// and for the signal handlers. Returns false when it cannot be read (the
/// input is no terminal). Call it before any `SignalHandlers` exists.
[[nodiscard]] bool SaveFoundMode();

/// Puts the terminal back in the mode `SaveFoundMode` saved.
void RestoreFoundMode();

/// Whether a stop ended or the window was resized since these were last
/// taken, without taking them.
[[nodiscard]] bool TerminalChanged();

/// Whether a stop ended since this was last taken; takes it.
[[nodiscard]] bool TakeStopEnded();

/// Whether the window was resized since this was last taken; takes it.
bool TakeResized();

/// Takes what was noted before, when the editor draws all afresh anyway.
void ForgetTerminalChanges();

/// Installs, for its lifetime, the handler of SIGINT, SIGQUIT, SIGTERM,
/// SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT and SIGWINCH described above,
/// except for the signals the tool was started with ignored, which stay
/// ignored. The handler does not restart the read it interrupts.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  static constexpr int kHandledSignals[] = {SIGINT,  SIGQUIT, SIGTERM,
                                            SIGHUP,  SIGTSTP, SIGTTIN,
                                            SIGTTOU, SIGCONT, SIGWINCH};
  struct sigaction saved_[std::size(kHandledSignals)];
};

}  // namespace gitcmt

#endif  // DIALOGUE_TERMINAL_MODE_H_
