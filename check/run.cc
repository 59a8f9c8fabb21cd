// SPDX-License-Identifier: MIT
#include "check/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/output.h"
#include "base/text.h"
#include "check/check.h"
#include "commit/commit.h"
#include "commit/posix.h"
#include "workspace/discover.h"

namespace gitcmt {
namespace {

// Size of the buffer that ReadAll reads into on each call: 64 KiB.
constexpr size_t kChunk = size_t{64} << 10;
// As long as `RunCaptured` waits by default for what git leaves behind.
constexpr int kConfigLingerMs = 1000;

Failure SystemFailure(std::string_view operation, std::string_view path,
                      int error) {
  return Failure{std::string(operation) + ": " + Quote(path) + ": " +
                 strerror(error)};
}

// Whether git opened an editor on the message: a commit-msg hook is told
// so by GIT_EDITOR, which git sets to ":" when it opens none.
bool EditorUsed() {
  // An unset GIT_EDITOR counts as an editor being used, as when the check runs outside a hook.
  const char* editor = std::getenv("GIT_EDITOR");
  return editor == nullptr || std::string_view(editor) != ":";
}

bool ColourFor(int fd) {
  // Colour is used only when the descriptor is a terminal and NO_COLOR is not set at all; an empty
  // NO_COLOR still turns it off.
  return isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr;
}

// Reads all of `fd` into `text`.
std::optional<Failure> ReadAll(int fd, std::string_view name,
                               std::string& text) {
  std::vector<char> buffer(kChunk);
  // read is retried when interrupted by a signal. Zero means end of input. Bytes are appended, so
  // whatever `text` already held is kept in front.
  while (true) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      text.append(buffer.data(), static_cast<size_t>(n));
    } else if (n == 0) {
      return std::nullopt;
    } else if (errno != EINTR) {
      return SystemFailure("read", name, errno);
    }
  }
}

// The anchored pattern asks git for just these three keys. -z makes each name-and-value pair
// NUL-terminated, the form ParseConfigList takes.
const std::vector<std::string> kConfigArguments = {
    "config", "-z", "--get-regexp",
    "^(core\\.commentchar|core\\.commentstring|commit\\.cleanup)$"};

// The settings that `run` of `git config` printed, or why they cannot be
// had.
std::optional<Failure> ConfigOutput(RunResult run, std::string& output) {
  if (run.failure) return run.failure;
  // Status 1 is git's "none of them is set".
  if (run.signal != 0) {
    return Failure{"git config 被信号 " + std::to_string(run.signal) + " 终止"};
  }
  // Any status other than 0 or 1 is a failure, and its message carries git's trimmed output.
  if (run.status != 0 && run.status != 1) {
    return Failure{"git config 以状态 " + std::to_string(run.status) +
                   " 结束: " + std::string(TrimSpace(run.output))};
  }
  output = std::move(run.output);
  return std::nullopt;
}

std::optional<Failure> ReadGitConfig(std::string& output) {
  std::string git;
  if (auto failure = FindGit(git)) return failure;
  std::vector<std::string> args = {"git"};
  args.insert(args.end(), kConfigArguments.begin(), kConfigArguments.end());
  return ConfigOutput(RunCaptured(git, args), output);
}

constexpr int kStagedLingerMs = 1000;

std::vector<std::string> StagedArguments(std::string_view under) {
  // -z separates the paths with NULs, the form MarkTouched splits. --no-renames lists a renamed
  // file as a deletion and an addition, so both the old and the new path count towards their
  // packages.
  std::vector<std::string> args = {"diff", "--cached", "--name-only",
                                   "--no-renames", "-z"};
  if (!under.empty())
    args.insert(args.end(), {"--", ":(top,literal)" + std::string(under)});
  return args;
}

// The paths that `run` listed, or why they cannot be had.
std::optional<Failure> StagedOutput(const RunResult& run, std::string& output) {
  if (run.failure) return run.failure;
  // Unlike git config, this allows no status but 0.
  if (run.signal != 0 || run.status != 0) {
    return Failure{"git diff --cached 以状态 " + std::to_string(run.status) +
                   " 结束，无法检查范围所指的包"};
  }
  output = run.output;
  return std::nullopt;
}

std::optional<Failure> ReadStaged(std::string_view under, std::string& output) {
  return StagedOutput(RunGit(StagedArguments(under), kStagedLingerMs), output);
}

// The workspace whose scopes are checked, or nullptr.
const Workspace* Checked(const Workspace* workspace) {
  return workspace != nullptr && workspace->check_scope() && !workspace->empty()
             ? workspace
             : nullptr;
}

}  // namespace

// resize keeps any flags already set, so several listings can add to one vector. The last path may
// lack its NUL: npos then consumes the rest. For example, "a/x\0b/y\0" marks the owners of a/x and
// b/y.
void MarkTouched(std::string_view paths, const Workspace& workspace,
                 std::vector<bool>& touched) {
  touched.resize(workspace.packages().size());
  while (!paths.empty()) {
    const size_t end = paths.find('\0');
    if (const Package* owner = workspace.Owner(paths.substr(0, end))) {
      touched[workspace.IndexOf(*owner)] = true;
    }
    paths.remove_prefix(end == std::string_view::npos ? paths.size() : end + 1);
  }
}

int CheckMessageText(std::string_view where, std::string_view text,
                     const MessageCheckSystem& system,
                     const Convention& convention, std::ostream& err) {
  GitSettings settings;
  // Git's settings are read only when CommentsMayMatter says the comment character could change
  // the clean-up, and only if a reader is given.
  if (CommentsMayMatter(text) && system.read_config) {
    std::string output;
    if (auto failure = system.read_config(output)) {
      WriteLine(err, failure->text);
      return 2;
    }
    settings = ParseConfigList(output);
  }
  const CleanupRules rules = RulesFor(settings, system.editor_used, text);
  const std::vector<MessageLine> lines = CleanUp(text, rules);
  CheckResult result = CheckLines(lines, convention);
  const Package* named = nullptr;
  // Only a conforming header is checked against the staged packages, and only when both a
  // workspace and a reader are present.
  if (result.verdict == CheckResult::Verdict::kConforms &&
      system.workspace != nullptr && system.read_staged) {
    named = NamedPackage(lines.front(), *system.workspace);
  }
  if (named != nullptr) {
    std::string staged;
    std::vector<bool> touched;
    // The first listing covers only the named package's directory, which is enough to tell that
    // the package is touched. Only when it is not is the whole index listed, so the problem can
    // name every touched package. The flags and the output are reset first, so the second listing
    // replaces the first.
    std::optional<Failure> failure = system.read_staged(named->path, staged);
    if (!failure) {
      MarkTouched(staged, *system.workspace, touched);
      if (!touched[system.workspace->IndexOf(*named)]) {
        staged.clear();
        touched.assign(touched.size(), false);
        failure = system.read_staged({}, staged);
        if (!failure) MarkTouched(staged, *system.workspace, touched);
      }
    }
    if (failure) {
      WriteLine(err, failure->text);
      return 2;
    }
    if (std::optional<Problem> problem = UntouchedPackage(
            lines.front(), *named, *system.workspace, touched)) {
      // The package problem goes in front of any other problem, so it is written first.
      result.problems.insert(result.problems.begin(), std::move(*problem));
      result.verdict = CheckResult::Verdict::kBroken;
    }
  }
  WriteProblems(where, result, std::nullopt, system.colour, err);
  // The exit codes are 0 when the message conforms or is skipped, 1 when it is broken, and 2 when
  // git or the input failed.
  return result.verdict == CheckResult::Verdict::kBroken ? 1 : 0;
}

int CheckLog(std::string_view range, LogSource& log, bool colour,
             const Convention& convention, std::ostream& err,
             const Workspace* workspace) {
  LogSplitter splitter;
  RecordSplitter records;
  size_t checked = 0;
  size_t skipped = 0;
  size_t broken = 0;
  // Only the whitespace clean-up: git has stored the message as it is, and
  // a line that starts with "#" is text now.
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = false,
                           .cut_at_scissors = false,
                           .comment = "#"};
  // With the changed paths, the packages that the commit touches.
  std::vector<bool> touched;
  auto take = [&](const LogSplitter::Entry& entry) {
    ++checked;
    // A merge, with more than one parent, counts both as checked and as skipped, and is never
    // cleaned up or read.
    if (entry.parents > 1) {
      ++skipped;
      return;
    }
    const std::vector<MessageLine> lines = CleanUp(entry.message, rules);
    CheckResult result = CheckLines(lines, convention);
    if (result.verdict == CheckResult::Verdict::kConforms &&
        workspace != nullptr) {
      if (const Package* named = NamedPackage(lines.front(), *workspace)) {
        if (std::optional<Problem> problem =
                UntouchedPackage(lines.front(), *named, *workspace, touched)) {
          result.problems.insert(result.problems.begin(), std::move(*problem));
          result.verdict = CheckResult::Verdict::kBroken;
        }
      }
    }
    if (result.verdict == CheckResult::Verdict::kSkipped) ++skipped;
    if (result.verdict != CheckResult::Verdict::kBroken) return;
    ++broken;
    // Only broken commits are written. Their header is passed so that a problem on another line
    // still names the commit.
    WriteProblems(entry.id, result, lines.front().text, colour, err);
  };
  // A commit of the listing with paths: an empty record, the commit's
  // record, then its paths, the first after a line feed. The commit is
  // checked when the next one begins, or the listing ends.
  std::string id;
  std::string message;
  size_t parents = 0;
  bool pending = false;
  bool header_next = false;
  auto finish = [&] {
    if (!pending) return;
    pending = false;
    take({.id = id, .parents = parents, .message = message});
  };
  auto take_record = [&](std::string_view record) {
    if (record.empty()) {
      finish();
      header_next = true;
      return;
    }
    if (header_next) {
      header_next = false;
      const LogSplitter::Entry entry = LogSplitter::Split(record);
      id.assign(entry.id);
      message.assign(entry.message);
      parents = entry.parents;
      // The flags start clear for each commit. They are filled by the path records that follow,
      // and read by take when the next commit's empty record, or the end, calls finish.
      touched.assign(workspace->packages().size(), false);
      pending = true;
      return;
    }
    // The first path record of a commit starts with the line feed that follows the message; it is
    // dropped before splitting.
    if (record.starts_with('\n')) record.remove_prefix(1);
    MarkTouched(record, *workspace, touched);
  };
  std::optional<Failure> failure =
      ReadToEnd(log, "git log", [&](std::string_view chunk) {
        // The workspace decides which log format LogArguments asked for, so the same test picks
        // the parser that matches it.
        if (workspace != nullptr) {
          records.Feed(chunk, take_record);
        } else {
          splitter.Feed(chunk, take);
        }
      });
  // The last commit has no following empty record to finish it, so it is finished here, but only
  // after a clean read.
  if (!failure) finish();
  if (!failure && (splitter.Pending() || records.Pending())) {
    failure = Failure{"git log 的输出在提交中间结束"};
  }
  if (failure) {
    WriteLine(err, failure->text + "，无法检查范围 " + Quote(range));
    return 2;
  }
  // A range with no commits in it is an error (2), not a pass.
  if (checked == 0) {
    WriteLine(err, "范围 " + Quote(range) + " 内没有任何提交");
    return 2;
  }
  WriteLine(err, RangeSummary(checked, skipped, broken));
  return broken > 0 ? 1 : 0;
}

MessageFile ReadMessageFile(std::string_view path) {
  MessageFile message;
  // "-" means standard input, shown as "<标准输入>" in diagnostics.
  const bool stdin_file = path == "-";
  message.shown = stdin_file ? "<标准输入>" : std::string(path);
  if (stdin_file) {
    message.failure = ReadAll(STDIN_FILENO, "-", message.text);
    return message;
  }
  const std::string file(path);
  // O_CLOEXEC keeps the descriptor from being inherited by the git processes started later.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    message.failure = SystemFailure("open", path, errno);
  } else {
    message.failure = ReadAll(fd, path, message.text);
    close(fd);
  }
  return message;
}

void StagedGuess::Start(const MessageFile& message, const WorkspaceGlobs& globs,
                        const WorkspaceRules& rules) {
  if (message.failure) return;
  // The header lies at the start: a huge body is not cleaned up for it.
  constexpr size_t kHeaderBytes = 4096;
  const std::string_view start =
      std::string_view(message.text).substr(0, kHeaderBytes);
  // Default git settings are used here, without asking git; this only guesses the packages to list
  // ahead of the real check.
  const std::vector<MessageLine> lines =
      CleanUp(start, RulesFor(GitSettings{}, EditorUsed(), start));
  if (lines.empty()) return;
  const std::optional<std::string_view> scope = ScopeOf(lines.front());
  if (!scope) return;
  directories_ = LikelyPackageDirectories(globs, rules, *scope);
  if (directories_.empty()) return;
  std::vector<std::string> args = StagedArguments({});
  args.emplace_back("--");
  for (const std::string& directory : directories_) {
    args.push_back(":(top,literal)" + directory);
  }
  // When StartGit returns a value, directories_ is emptied. Covers is then false for every
  // directory, and CheckFile's read_staged runs its own listing.
  if (StartGit(args, run_)) directories_.clear();
}

bool StagedGuess::Covers(std::string_view directory) const {
  return std::ranges::any_of(
      directories_, [directory](std::string_view covered) {
        // A directory is covered when it equals a listed one or lies below it: "packages/ui"
        // covers "packages/ui/x" but not "packages/uikit". The length test in starts_with keeps
        // the index within range.
        return directory == covered || (directory.starts_with(covered) &&
                                        directory[covered.size()] == '/');
      });
}

const RunResult& StagedGuess::Listed() {
  // The listing is waited for once; later calls return the same result.
  if (!listed_) listed_ = run_.Finish(kStagedLingerMs);
  return *listed_;
}

void StartConfigListing(const MessageFile& message, CapturedRun& config) {
  // Failing to start is ignored: read_config then finds the run not Running and asks git itself.
  if (message.failure || !CommentsMayMatter(message.text)) return;
  (void)StartGit(kConfigArguments, config);
}

int CheckFile(const MessageFile& message, const Convention& convention,
              const Workspace* workspace, std::ostream& err,
              StagedGuess* staged, CapturedRun* config) {
  if (message.failure) {
    WriteLine(err, message.failure->text);
    return 2;
  }
  auto read_config = [config](std::string& output) {
    if (config == nullptr || !config->Running()) return ReadGitConfig(output);
    return ConfigOutput(config->Finish(kConfigLingerMs), output);
  };
  // The first listing, of the staged paths under the named package, is the
  // guess's when it covers the package.
  auto read_staged = [staged](std::string_view under, std::string& output) {
    // An empty `under` asks for the whole index, which the guess never covers.
    if (staged != nullptr && !under.empty() && staged->Covers(under)) {
      return StagedOutput(staged->Listed(), output);
    }
    return ReadStaged(under, output);
  };
  const MessageCheckSystem system{.editor_used = EditorUsed(),
                                  .colour = ColourFor(STDERR_FILENO),
                                  .read_config = read_config,
                                  .workspace = Checked(workspace),
                                  .read_staged = read_staged};
  return CheckMessageText(message.shown, message.text, system, convention, err);
}

std::vector<std::string> LogArguments(std::string_view range,
                                      const Workspace* workspace) {
  std::vector<std::string> args = {"log", "-z", "--no-show-signature",
                                   "--no-color"};
  if (workspace != nullptr) {
    args.insert(args.end(),
                {"--name-only", "--no-renames", "--format=%x00%h %p%n%B"});
  } else {
    args.emplace_back("--format=%h %p%n%B");
  }
  // --end-of-options keeps a range that starts with "-" from being read as an option. The final
  // "--" keeps it from being read as a path.
  args.insert(args.end(), {"--end-of-options", std::string(range), "--"});
  return args;
}

int CheckRange(std::string_view range, const Convention& convention,
               const Workspace* workspace, std::ostream& err) {
  // The same checked workspace goes to LogArguments and to CheckLog, so the log format and its
  // parser agree.
  workspace = Checked(workspace);
  GitStream log;
  std::optional<Failure> failure =
      log.Start(LogArguments(range, workspace), {}, "git log");
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  return CheckLog(range, log, ColourFor(STDERR_FILENO), convention, err,
                  workspace);
}

}  // namespace gitcmt
