// SPDX-License-Identifier: MIT
// A git whose output the tool reads as it comes, for listings too long to
// hold whole (`git log` over a long history): its standard output is a pipe
// that the caller reads in chunks, its standard error is the tool's own (git
// says there what it could not resolve), and its standard input is given
// bytes, or /dev/null.
//
// Calling sequence:
//
//   GitStream log;
//   if (auto failure = log.Start({"log", ...}, input)) ...
//   while ((n = log.Read(buffer, size)) > 0) ...
//   if (auto failure = log.Finish()) ...   // git's status
//
// The stream owns the pipe and the child: destroying it closes the one and
// waits for the other.
#ifndef COMMIT_STREAM_H_
#define COMMIT_STREAM_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// The output of a program that is running.
class OutputSource {
 public:
  virtual ~OutputSource() = default;
  /// Reads at most `size` bytes of the output into `buffer`; returns how
  /// many (0 at its end), or -1 when the read failed (errno tells why).
  virtual long Read(char* buffer, size_t size) = 0;
  /// Waits for the program's end; fails unless it exited with status 0.
  [[nodiscard]] virtual std::optional<Failure> Finish() = 0;
};

/// Reads `source` to its end in chunks, giving each to `take` as it comes,
/// then waits for the program's end. Fails with "read", `name` and the
/// system's reason when a read fails (which wins), or as `Finish` fails.
[[nodiscard]] std::optional<Failure> ReadToEnd(
    OutputSource& source, std::string_view name,
    const std::function<void(std::string_view chunk)>& take);

/// git, found in $PATH as a commit finds it, run with its output streamed.
class GitStream : public OutputSource {
 public:
  GitStream() = default;
  GitStream(const GitStream&) = delete;
  GitStream& operator=(const GitStream&) = delete;
  ~GitStream() override;

  /// Starts git with `args` after its name, in the current directory, with
  /// GIT_FLUSH=0 (git then writes into the pipe in blocks), every signal at
  /// its default, and `input` written to its standard input (which is
  /// /dev/null when `input` is empty). `name` names it in failures
  /// ("git log").
  [[nodiscard]] std::optional<Failure> Start(
      const std::vector<std::string>& args, std::string_view input = {},
      std::string_view name = "git");

  long Read(char* buffer, size_t size) override;
  [[nodiscard]] std::optional<Failure> Finish() override;

 private:
  int Wait();
  std::string name_ = "git";
  pid_t pid_ = 0;
  int fd_ = -1;
};

}  // namespace gitcmt

#endif  // COMMIT_STREAM_H_
