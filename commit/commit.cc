// SPDX-License-Identifier: MIT
#include "commit/commit.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/text.h"
#include "commit/file.h"
#include "commit/path_search.h"
#include "commit/signals.h"
#include "commit/spawn.h"

namespace gitcmt {
namespace {

// The name git gets as its argv[0]; the path that FindGit finds is what is actually run.
constexpr std::string_view kGit = "git";

}  // namespace

std::vector<std::string> GitArguments(const std::string& message_path,
                                      bool amend, bool sign,
                                      std::span<const std::string> extra) {
  // The tool's options come first and `extra` last: for extra {"-a", "--", "x"} the list ends with
  // "-F", the path, "-a", "--", "x".
  std::vector<std::string> args = {"commit"};
  if (amend) args.emplace_back("--amend");
  if (sign) args.emplace_back("-S");
  args.emplace_back("-F");
  args.push_back(message_path);
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

GitResult GitCommit(std::string_view message, bool amend, bool sign,
                    std::ostream& out, const GitPassThrough& pass) {
  GitResult result;
  // Declared before `file`, so it is destroyed after it, and is still in place when the file is
  // destroyed at each return below.
  SignalScope signals;
  TempFile file;
  if (auto failure = file.Create(TempDirectory(), SystemRandom)) {
    result.failure = std::move(failure);
    return result;
  }
  if (auto failure = file.Write(message)) {
    result.failure = std::move(failure);
    return result;
  }

  std::string git;
  if (auto failure = FindGit(git)) {
    result.failure = std::move(failure);
    return result;
  }

  std::vector<std::string> argv =
      GitArguments(file.path(), amend, sign, pass.args);
  argv.insert(argv.begin(), std::string(kGit));
  RunResult run =
      pass.terminal ? RunAttached(git, argv) : RunCaptured(git, argv);
  // The message is gone before anything is printed, so that an output that
  // is closed or broken cannot keep it on disk.
  file.Remove();
  // Taken only after the file is removed: a SIGTERM or SIGHUP that reached the tool while git ran
  // is handed to the caller, not acted on here.
  result.end_signal = SignalScope::TakePendingSignal();

  if (run.failure) {
    result.failure = std::move(run.failure);
    return result;
  }
  if (run.signal != 0) {
    result.failure = Failure{"run: " + Quote(git) + ": killed by signal " +
                             std::to_string(run.signal) + " (" +
                             strsignal(run.signal) + ")"};
    result.refused = true;
    // Only an interrupt or quit that ended git becomes the tool's own end signal; any other signal
    // is reported as a failure alone.
    if (run.signal == SIGINT || run.signal == SIGQUIT) {
      result.end_signal = run.signal;
    }
    return result;
  }
  result.status = run.status;
  result.refused = run.status != 0;
  // With the terminal, git wrote straight to the person, so nothing was captured to print.
  if (pass.terminal) return result;
  // Trimmed, then ended with one line feed: output "  done\n\n" is written as "done\n", and empty
  // output as a lone line feed.
  TrimSpaceInPlace(run.output);
  run.output += '\n';
  out.write(run.output.data(), static_cast<std::streamsize>(run.output.size()));
  out.flush();
  return result;
}

std::optional<Failure> StartGit(const std::vector<std::string>& args,
                                CapturedRun& run, int timeout_ms) {
  std::string git;
  if (auto failure = FindGit(git)) return failure;
  std::vector<std::string> argv = {std::string(kGit)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run.Start(git, argv, timeout_ms, /*at_once=*/true);
}

RunResult RunGit(const std::vector<std::string>& args, int linger_ms,
                 int timeout_ms) {
  std::string git;
  if (auto failure = FindGit(git)) {
    RunResult result;
    result.failure = std::move(failure);
    return result;
  }
  std::vector<std::string> argv = {std::string(kGit)};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCaptured(git, argv, linger_ms, timeout_ms);
}

std::optional<std::string> RecentSubjects(int count, int timeout_ms) {
  // Nothing is left behind to wait for: git log's output ends with it.
  constexpr int kLingerMs = 50;
  // --no-show-signature keeps signature checks, which a log.showSignature setting would add, out
  // of the subject lines.
  RunResult run = RunGit({"log", "--no-show-signature", "--format=%s", "-n",
                          std::to_string(count)},
                         kLingerMs, timeout_ms);
  if (run.failure || run.signal != 0 || run.status != 0) return std::nullopt;
  return std::move(run.output);
}

std::optional<std::string> StagedPaths(int timeout_ms) {
  constexpr int kLingerMs = 50;
  // -z ends each path with a NUL byte and leaves it unquoted; --no-renames lists a rename as its
  // old and new path; --no-ext-diff keeps a configured external diff from running.
  RunResult run = RunGit({"diff", "--cached", "--name-only", "-z",
                          "--no-renames", "--no-ext-diff"},
                         kLingerMs, timeout_ms);
  if (run.failure || run.signal != 0 || run.status != 0) return std::nullopt;
  return std::move(run.output);
}

std::optional<std::string> SubjectsTouching(
    const std::vector<std::string>& paths, int count, int timeout_ms) {
  constexpr int kLingerMs = 50;
  // The paths are the top's (`diff --name-only` prints them so from any
  // directory), and any "*" or ":" in them is the file's own.
  constexpr std::string_view kMagic = ":(top,literal)";
  // Each path counts one byte more, for its separator: paths "a" and "bc" make 5 bytes against
  // kMostPathBytes.
  size_t bytes = 0;
  for (const std::string& path : paths) bytes += path.size() + 1;
  // With no paths after "--", git log would list all commits, so that case gives no value instead.
  if (paths.empty() || bytes > kMostPathBytes) return std::nullopt;
  std::vector<std::string> args = {"log", "--no-show-signature", "--format=%s",
                                   "-n",  std::to_string(count), "--"};
  for (const std::string& path : paths) {
    // The prefix makes git read each path from the top of the work tree and match it as written:
    // "a*.c" becomes ":(top,literal)a*.c" and matches no other file.
    args.push_back(std::string(kMagic) + path);
  }
  RunResult run = RunGit(args, kLingerMs, timeout_ms);
  if (run.failure || run.signal != 0 || run.status != 0) return std::nullopt;
  return std::move(run.output);
}

}  // namespace gitcmt
