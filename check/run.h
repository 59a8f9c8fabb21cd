// SPDX-License-Identifier: MIT
// The two checks as the command line runs them: `-check FILE`, the message
// of a commit-msg hook (or any file, or standard input), and `-check-range
// RANGE`, the messages of a range of commits, which one `git log` process
// streams. The platform (the file, git, the terminal) comes in through thin
// seams, so that the logic above it is tested with texts in memory.
//
// Exit statuses: 0 when every message conforms or is skipped, 1 when one
// does not conform, 2 when the check could not be done (the file could not
// be read, git could not be run or failed, the range holds no commit).
// Diagnostics and failures go to the given error stream.
#ifndef CHECK_RUN_H_
#define CHECK_RUN_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "commit/spawn.h"
#include "commit/stream.h"
#include "convention/rules.h"
#include "workspace/manifest.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// What a message check needs from its surroundings.
struct MessageCheckSystem {
  /// Whether git opened an editor on the message (a commit-msg hook is told
  /// so by GIT_EDITOR, which git sets to ":" when it opens none).
  bool editor_used = true;
  /// Whether the diagnostics are coloured.
  bool colour = false;
  /// Runs `git config -z --get-regexp` for the comment and clean-up
  /// settings and sets `output` to what it printed; called at most once,
  /// and only when those settings could change the verdict (see
  /// `CommentsMayMatter`).
  std::function<std::optional<Failure>(std::string& output)> read_config;
  /// The workspace, when its check of scopes is on (see
  /// `Workspace::check_scope`): a conforming header whose scope names one
  /// of its packages is refused when the staged changes do not touch it.
  const Workspace* workspace = nullptr;
  /// Runs `git diff --cached --name-only -z`, limited to the directory
  /// `under` when it is not empty, and sets `output` to what it printed;
  /// called only when the header's scope names a package of `workspace`:
  /// once for that package's directory (git then reads only the trees on
  /// its way), and once more for every path when the package is untouched,
  /// to name the packages that the commit does touch. More paths than
  /// those under `under` will do for the first call: whether the package
  /// is touched comes out the same.
  std::function<std::optional<Failure>(std::string_view under,
                                       std::string& output)>
      read_staged;
};

/// Marks in `touched` (by place in `workspace.packages()`) the packages
/// that hold the NUL-separated paths of `paths`.
void MarkTouched(std::string_view paths, const Workspace& workspace,
                 std::vector<bool>& touched);

/// Checks the message `text`, read from `where`, as git will store it,
/// against `convention`, and
/// writes its problems to `err`. Returns 0, 1 or 2.
[[nodiscard]] int CheckMessageText(std::string_view where,
                                   std::string_view text,
                                   const MessageCheckSystem& system,
                                   const Convention& convention,
                                   std::ostream& err);

/// The output of a `git log` that is running.
using LogSource = OutputSource;

/// Checks every commit that `log` (the output of `git log -z
/// --format="%h %p%n%B"` for `range`) holds, one at a time, and ends with
/// the summary line. Commits with more than one parent are skipped. With a
/// `workspace` (see `LogArguments`), `log` is the output of `git log -z
/// --name-only --no-renames --format="%x00%h %p%n%B"`, and a conforming
/// header whose scope names a package the commit does not touch is
/// refused. Returns 0, 1 or 2.
[[nodiscard]] int CheckLog(std::string_view range, LogSource& log, bool colour,
                           const Convention& convention, std::ostream& err,
                           const Workspace* workspace = nullptr);

/// The arguments of the `git log` that lists `range` for `CheckLog`: with
/// the changed paths when `workspace` is given.
[[nodiscard]] std::vector<std::string> LogArguments(std::string_view range,
                                                    const Workspace* workspace);

/// The message of `-check FILE`, read before the workspace is.
struct MessageFile {
  /// What the diagnostics call it: the path, or "<标准输入>".
  std::string shown;
  std::string text;
  /// Set when the file could not be read.
  std::optional<Failure> failure;
};

/// Reads the message in the file at `path` ("-" for standard input).
[[nodiscard]] MessageFile ReadMessageFile(std::string_view path);

/// The staged paths under the directories where the package that a
/// message's header names lies when its directory has the scope's name
/// (see `LikelyPackageDirectories`), listed by a git started before the
/// workspace is known, beside the git that lists the packages. The check
/// takes them when the named package is one of those directories, or lies
/// under one; otherwise it lists the staged paths under the package itself.
/// Owns that git (see `CapturedRun`).
class StagedGuess {
 public:
  /// Starts git for the scope of `message`'s header, read as git leaves it
  /// with its default settings, and the workspace's `globs` and `rules`;
  /// starts nothing when the header has no scope or no directory is likely.
  /// A git that cannot be started is no failure: the check runs git again.
  void Start(const MessageFile& message, const WorkspaceGlobs& globs,
             const WorkspaceRules& rules);

  /// Whether the listing holds every staged path under `directory`.
  [[nodiscard]] bool Covers(std::string_view directory) const;

  /// Waits for the listing the first time; how it ended.
  [[nodiscard]] const RunResult& Listed();

 private:
  std::vector<std::string> directories_;
  CapturedRun run_;
  std::optional<RunResult> listed_;
};

/// Starts the `git config` run of `CheckFile` when the check of `message`
/// needs git's settings (see `CommentsMayMatter`), so that it runs beside
/// the workspace's discovery. A git that cannot be started is no failure:
/// the check runs git again.
void StartConfigListing(const MessageFile& message, CapturedRun& config);

/// `-check FILE`: checks `message`, read by `ReadMessageFile` (a failure to
/// read it ends the check), as a commit-msg hook, with git's settings (from
/// `config` when it runs, see `StartConfigListing`), GIT_EDITOR, and colour
/// when standard error is a terminal and NO_COLOR is unset. With a
/// `workspace` whose check of scopes is on, a package's scope is checked
/// against the staged changes (see `MessageCheckSystem`), which `staged`
/// lists when it covers the package.
[[nodiscard]] int CheckFile(const MessageFile& message,
                            const Convention& convention,
                            const Workspace* workspace, std::ostream& err,
                            StagedGuess* staged = nullptr,
                            CapturedRun* config = nullptr);

/// `-check-range RANGE`: checks the commits of `range` through one `git log`
/// in the current directory, git's errors going to the tool's standard
/// error.
/// With a `workspace` whose check of scopes is on, each commit's scope is
/// checked against the commit's own changes, listed by the same `git log`.
[[nodiscard]] int CheckRange(std::string_view range,
                             const Convention& convention,
                             const Workspace* workspace, std::ostream& err);

}  // namespace gitcmt

#endif  // CHECK_RUN_H_
