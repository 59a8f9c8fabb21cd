// SPDX-License-Identifier: MIT
// Running a program for the git hand-off: started with a clean signal state,
// made known to the handler of `SignalScope` (signals.h) while it runs, and
// waited for, with its output captured or with the tool's own streams.
#ifndef COMMIT_SPAWN_H_
#define COMMIT_SPAWN_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// How a run ended.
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

/// A program started as `RunCaptured` starts it, whose output is read and
/// whose end is waited for later, so that the tool can do other work, or
/// start another program, while it runs.
///
///   CapturedRun run;
///   if (auto failure = run.Start(program, args)) ...
///   ...                                   // the program runs meanwhile
///   RunResult result = run.Finish(linger_ms);
///
/// The object owns the child and the read end of its pipe from `Start` on:
/// one destroyed before `Finish` (the output was not needed after all)
/// kills the child with SIGKILL, closes the pipe and reaps it.
class CapturedRun {
 public:
  CapturedRun() = default;
  CapturedRun(const CapturedRun&) = delete;
  CapturedRun& operator=(const CapturedRun&) = delete;
  ~CapturedRun();

  /// Starts `program` as `RunCaptured` does, the time limit `timeout_ms`
  /// (when not negative) counted from now. Call once. With `at_once`, the
  /// call returns as soon as the child exists, not once it has become
  /// `program` (a fork, where `RunCaptured` shares the tool's memory with
  /// the child until then, and waits): for a tool that starts more
  /// programs meanwhile, and holds little memory, whose page tables the
  /// fork copies. A program that cannot be run is then told by `Finish`.
  [[nodiscard]] std::optional<Failure> Start(
      const std::string& program, const std::vector<std::string>& args,
      int timeout_ms = -1, bool at_once = false);

  /// Whether a started program is still to be finished.
  [[nodiscard]] bool Running() const { return pid_ != 0; }

  /// Reads the program's output to its end and waits for it, as
  /// `RunCaptured` does with `linger_ms`, and tells how it ended.
  /// Call once, after a `Start` that succeeded.
  [[nodiscard]] RunResult Finish(int linger_ms);

 private:
  std::string program_;
  pid_t pid_ = 0;
  int read_end_ = -1;
  // With `at_once`: where the child tells why it could not run `program_`.
  int report_end_ = -1;
  std::chrono::steady_clock::time_point kill_at_;
};

/// Runs `program` as `RunCaptured` does, but with the tool's own standard
/// input, output and error, so that it can use the terminal; the result has
/// no output.
[[nodiscard]] RunResult RunAttached(const std::string& program,
                                    const std::vector<std::string>& args);

}  // namespace gitcmt

#endif  // COMMIT_SPAWN_H_
