// SPDX-License-Identifier: MIT
// The signal side of the git hand-off: while a message file exists or git
// runs, SIGINT, SIGQUIT, SIGTERM and SIGHUP are caught by one handler that
// knows both, so that the file never outlives the tool and git is never left
// behind.
//
// Calling sequence:
//
//   SignalScope signals;            // the handler, for the scope's lifetime
//   TempFile file; file.Create(...) // tells the handler of the file
//   RunCaptured(...)                // tells the handler of the child
//   int pending = SignalScope::TakePendingSignal();
//
// The handler's view of the file and the child is changed only with the
// guarded signals blocked (`BlockedSignals`), so it never sees it half made.
#ifndef COMMIT_SIGNALS_H_
#define COMMIT_SIGNALS_H_

#include <signal.h>
#include <sys/types.h>

#include <string_view>

namespace gitcmt {

/// Installs, for its lifetime, the handler that guards a temporary file and
/// a running child against SIGINT, SIGQUIT, SIGTERM and SIGHUP:
/// - with a child running, SIGINT and SIGQUIT are left to it (it gets them
///   from the terminal), and SIGTERM and SIGHUP are passed on to it and kept
///   for `TakePendingSignal`;
/// - otherwise the signal removes the guarded file and ends the tool by that
///   same signal.
/// A signal the tool was started with ignored stays ignored. The destructor
/// restores the dispositions found at construction.
class SignalScope {
 public:
  SignalScope();
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
  ~SignalScope();

  /// Returns the SIGTERM or SIGHUP that was passed on to a child, or 0, and
  /// forgets it.
  static int TakePendingSignal();
};

/// Keeps the guarded signals pending for its lifetime; they arrive when it
/// ends.
class BlockedSignals {
 public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t old_;
};

/// Makes `path` the file the handler removes, in this process only, until
/// `UnguardFile`. Only one file is guarded at a time; a path too long for
/// the handler's buffer is not guarded, and false is returned. Call with the
/// guarded signals blocked.
bool GuardFile(std::string_view path);

/// Forgets the guarded file. Call with the guarded signals blocked.
void UnguardFile();

/// Makes `pid` the child the handler leaves SIGINT and SIGQUIT to and passes
/// SIGTERM and SIGHUP on to; 0 forgets it. Call with the guarded signals
/// blocked.
void GuardChild(pid_t pid);

/// Ends the tool by `signal`, as if it had arrived with its default action.
/// Returns only if that action does not end a process.
void EndBySignal(int signal);

}  // namespace gitcmt

#endif  // COMMIT_SIGNALS_H_
