// SPDX-License-Identifier: MIT
// The operating-system side of the git hand-off: the temporary message file,
// the search of $PATH, and running a program with its output captured. Kept
// apart from the message layout so that each piece is tested against the
// real system on its own.
//
// Failures are returned as `Failure` values whose text names the operation,
// the path (quoted) and the system's reason, for example
//   open: "/tmp/x/git_commit_42": Permission denied
#ifndef COMMIT_POSIX_H_
#define COMMIT_POSIX_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// Draws the random number of a temporary file name.
using RandomSource = std::function<uint32_t()>;

/// A random source backed by the system's generator.
uint32_t SystemRandom();

/// The directory for temporary files: $TMPDIR, or "/tmp" when it is unset or
/// empty.
[[nodiscard]] std::string TempDirectory();

/// Owns one temporary file from its creation to its removal. Removing closes
/// the descriptor, then unlinks the path, once; the destructor removes a file
/// that is still there. While the file exists, the signal handlers that
/// `SignalScope` installs know its path and remove it if a signal ends the
/// tool. Only one file is known to them at a time.
class TempFile {
 public:
  static constexpr int kMaxTries = 10000;
  static constexpr std::string_view kPrefix = "git_commit_";

  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Remove(); }

  /// Creates a new file named `kPrefix` and a number from `random` in `dir`,
  /// exclusively, for reading and writing, with mode 0600 whatever the umask.
  /// A name that is taken brings a new number, up to `kMaxTries` names; any
  /// other error ends the attempt at once. Fails with "open" and the path,
  /// or "createtemp" and the directory and prefix followed by "*" when every
  /// name was taken.
  [[nodiscard]] std::optional<Failure> Create(std::string_view dir,
                                              const RandomSource& random);

  /// Writes all of `data`, retrying short and interrupted writes. Fails with
  /// "write" and the path; the file then holds at most part of `data`.
  [[nodiscard]] std::optional<Failure> Write(std::string_view data);

  /// Closes and removes the file, if there is one; errors are ignored.
  void Remove();

  const std::string& path() const { return path_; }
  bool exists() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
  bool guarded_ = false;
};

/// Returns the first "dir/name" that exists, is not a directory and may be
/// executed, for the directories of `path_list` in order (a colon-separated
/// list, as in $PATH, where an empty entry stands for the current
/// directory). Returns no value when nothing matches, and when `path_list`
/// is null or empty. The match may be a relative path.
[[nodiscard]] std::optional<std::string> FindInPath(std::string_view name,
                                                    const char* path_list);

/// Installs, for its lifetime, the handlers that guard a temporary file and
/// a running child against SIGINT, SIGQUIT, SIGTERM and SIGHUP:
/// - with a child running, SIGINT and SIGQUIT are left to it (it gets them
///   from the terminal), and SIGTERM and SIGHUP are passed on to it and kept
///   for `TakePendingSignal`;
/// - otherwise the signal removes a live `TempFile` and ends the tool by
///   that same signal.
/// The destructor restores the dispositions found at construction.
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

/// How a captured run ended.
struct RunResult {
  /// Set when the program could not be started or waited for; then the
  /// other fields mean nothing.
  std::optional<Failure> failure;
  /// The exit status, when the program exited by itself.
  int status = 0;
  /// The signal that ended the program, or 0.
  int signal = 0;
  /// Everything the program wrote to its standard output and standard
  /// error, in the order it wrote it.
  std::string output;
};

/// Runs `program` (a path, not looked up) with `args` as its argument vector
/// (the first being its name), in the current directory and environment,
/// with standard input on /dev/null and both output streams on one pipe that
/// is read into the result. The child starts with every signal at its default
/// and none blocked. The call returns when the program has ended and the pipe
/// is at its end, or at most `linger_ms` milliseconds after the program's end
/// when something it left behind still holds the pipe open. A program still
/// running `timeout_ms` milliseconds after its start (when that is not
/// negative) is killed with SIGKILL, which the result then tells.
[[nodiscard]] RunResult RunCaptured(const std::string& program,
                                    const std::vector<std::string>& args,
                                    int linger_ms = 1000, int timeout_ms = -1);

/// Runs `program` as `RunCaptured` does, but with the tool's own standard
/// input, output and error, so that it can use the terminal; the result has
/// no output.
[[nodiscard]] RunResult RunAttached(const std::string& program,
                                    const std::vector<std::string>& args);

/// Ends the tool by `signal`, as if it had arrived with its default action.
/// Returns only if that action does not end a process.
void EndBySignal(int signal);

}  // namespace gitcmt

#endif  // COMMIT_POSIX_H_
