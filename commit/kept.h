// SPDX-License-Identifier: MIT
// The message git refused, kept for a later `git cmt -retry`: a file named
// `kKeptMessageName` in the git directory of the repository (as
// `git rev-parse --git-dir` names it, so that linked worktrees, $GIT_DIR and
// submodules each have their own), holding the message byte for byte, mode
// 0600, replaced whole or not at all.
//
// Calling sequence:
//
//   GitResult result = GitCommit(message, ...);
//   if (result.refused) KeepMessage(message, std::nullopt, err);
//   ...
//   std::optional<std::string> dir = FindGitDirectory();
//   std::optional<std::string> kept = ReadKeptMessage(*dir);
//   ... after a commit: ForgetKeptMessage(dir);
//
// Only the lookup of the git directory runs git; a caller that has it
// passes it on, so that git runs once.
#ifndef COMMIT_KEPT_H_
#define COMMIT_KEPT_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace gitcmt {

/// The name of the file, in the git directory, that keeps a refused message.
inline constexpr std::string_view kKeptMessageName = "CMT_EDITMSG";

/// Returns the git directory of the repository of the current directory as
/// `git rev-parse --git-dir` prints it (relative to the current directory or
/// absolute); no value outside a repository or when git cannot be run.
[[nodiscard]] std::optional<std::string> FindGitDirectory();

/// Returns the path of the kept message in the git directory `git_dir`.
[[nodiscard]] std::string KeptMessagePath(std::string_view git_dir);

/// Returns the message kept in `git_dir`, or no value when none is kept (or
/// it cannot be read).
[[nodiscard]] std::optional<std::string> ReadKeptMessage(
    std::string_view git_dir);

/// Returns the message kept for the repository of the current directory, or
/// no value; looks the git directory up first.
[[nodiscard]] std::optional<std::string> ReadKeptMessage();

/// Keeps `message` in `git_dir` (looked up first when absent), replacing
/// what was kept there, then writes to `err` one line that names the file
/// and says how to commit it again. When it cannot be kept (no git
/// directory, a full disk, a read-only one), writes instead a line with the
/// reason and the whole message, so that it is never lost. The guarded
/// signals wait until it is done. Returns whether the message was kept.
bool KeepMessage(std::string_view message,
                 const std::optional<std::string>& git_dir, std::ostream& err);

/// Removes the message kept in `git_dir` (looked up first when absent), if
/// there is one.
void ForgetKeptMessage(const std::optional<std::string>& git_dir);

}  // namespace gitcmt

#endif  // COMMIT_KEPT_H_
