// SPDX-License-Identifier: MIT
// The commit hand-off: commits a message text (laid out by `GenerateCommit`
// of convention/convention.h) by running `git commit -F` on a temporary file.
//
// Calling sequence:
//
//   GitResult result = GitCommit(message, amend, sign, out);
//
// `GitCommit` owns the message file from its creation to its removal. The
// file is created new, with mode 0600, as "git_commit_" and a random number
// in $TMPDIR (or /tmp), and it is removed on every way out: as soon as git
// has ended, when writing it fails, and when SIGINT, SIGQUIT, SIGTERM or
// SIGHUP end the tool before git runs. While git runs, SIGINT and SIGQUIT
// are left to git (which gets them from the terminal itself) and SIGTERM and
// SIGHUP are passed on to it; the tool then ends by that signal once the file
// is gone, as `GitResult::end_signal` tells the caller.
//
// What went wrong is reported in the result, never thrown: a `Failure` line
// when the commit could not be attempted or git did not end normally, and
// otherwise git's own exit status, with git's output already written out.
#ifndef COMMIT_COMMIT_H_
#define COMMIT_COMMIT_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "commit/spawn.h"

namespace gitcmt {

/// Returns the arguments after the program name for committing with the
/// message in `message_path`: "commit", then "--amend" and "-S" when asked
/// for, then "-F" and the path, then `extra` as it is.
[[nodiscard]] std::vector<std::string> GitArguments(
    const std::string& message_path, bool amend, bool sign,
    std::span<const std::string> extra = {});

/// What the user gave for `git commit` beyond the tool's own arguments.
struct GitPassThrough {
  /// Arguments for `git commit` (options, pathspecs), passed after the
  /// tool's own, each as one argument.
  std::span<const std::string> args;
  /// Whether git gets the terminal: its standard input, output and error
  /// are the tool's own, so that an editor it opens (`-e`) or a question it
  /// asks (`-p`) reaches the person. Its output is then not captured.
  bool terminal = false;
};

/// How a `GitCommit` call ended.
struct GitResult {
  /// Set when the commit could not be attempted (the message file could not
  /// be made or written, git was not found or could not start) or git did
  /// not end normally. Then nothing else was written to the output.
  std::optional<Failure> failure;
  /// git's exit status, when git ran and exited by itself.
  int status = 0;
  /// Set when git ran and ended without making the commit: it exited with a
  /// non-zero status or was ended by a signal.
  bool refused = false;
  /// When not 0, the signal the tool has to end by once the caller has shown
  /// the failure: SIGINT or SIGQUIT when it ended git (the user interrupted),
  /// or SIGTERM or SIGHUP when one reached the tool while git ran.
  int end_signal = 0;
};

/// Writes `message` to a new temporary file, runs git with `GitArguments` on
/// it in the current directory, waits for git to end, removes the file, and
/// writes git's trimmed output and a line feed to `out`. git is looked up in
/// the directories of $PATH and must be found through an absolute one; its
/// standard input is /dev/null and both its output streams go, in order,
/// into one pipe, unless `pass.terminal` gives it the tool's own.
[[nodiscard]] GitResult GitCommit(std::string_view message, bool amend,
                                  bool sign, std::ostream& out,
                                  const GitPassThrough& pass = {});

/// Runs git, found in $PATH as `GitCommit` finds it, with `args` after its
/// name, as `RunCaptured` runs a program; the result holds the failure when
/// git cannot be found.
[[nodiscard]] RunResult RunGit(const std::vector<std::string>& args,
                               int linger_ms, int timeout_ms = -1);

/// Starts git, found as `RunGit` finds it, with `args` after its name, as
/// `CapturedRun::Start` starts a program at once; fails when git cannot be
/// found.
[[nodiscard]] std::optional<Failure> StartGit(
    const std::vector<std::string>& args, CapturedRun& run,
    int timeout_ms = -1);

/// Returns the subjects of the `count` most recent commits of the repository
/// of the current directory, one per line, as `git log --format=%s` prints
/// them; git is found and run as `GitCommit` runs it. Returns no value when
/// git cannot be found or run, fails (outside a repository, in one without
/// commits), or has not ended within `timeout_ms` milliseconds.
[[nodiscard]] std::optional<std::string> RecentSubjects(int count,
                                                        int timeout_ms);

/// Returns what `git diff --cached --name-only -z` prints: the paths of the
/// staged changes, relative to the top of the work tree, each ended by a NUL
/// byte. No value when git cannot be found or run, fails, or has not ended
/// within `timeout_ms` milliseconds.
[[nodiscard]] std::optional<std::string> StagedPaths(int timeout_ms);

/// The most bytes of paths that `SubjectsTouching` puts on git's command
/// line.
inline constexpr size_t kMostPathBytes = size_t{64} * 1024;

/// Returns the subjects of the `count` most recent commits that touched any
/// of `paths` (relative to the top of the work tree, taken literally), one
/// per line, as `git log --format=%s -- PATHS` prints them from the top of
/// the work tree. No value when there are no paths or more than
/// `kMostPathBytes` of them, or when git fails as for `RecentSubjects`.
[[nodiscard]] std::optional<std::string> SubjectsTouching(
    const std::vector<std::string>& paths, int count, int timeout_ms);

}  // namespace gitcmt

#endif  // COMMIT_COMMIT_H_
