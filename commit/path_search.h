// SPDX-License-Identifier: MIT
// The search of $PATH for the program the git hand-off runs.
#ifndef COMMIT_PATH_SEARCH_H_
#define COMMIT_PATH_SEARCH_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace gitcmt {

/// Returns the first "dir/name" that exists, is not a directory and may be
/// executed, for the directories of `path_list` in order (a colon-separated
/// list, as in $PATH, where an empty entry stands for the current
/// directory). Returns no value when nothing matches, and when `path_list`
/// is null or empty. The match may be a relative path.
[[nodiscard]] std::optional<std::string> FindInPath(std::string_view name,
                                                    const char* path_list);

/// Sets `path` to the git that $PATH finds, which must be found through an
/// absolute entry: a git picked up from the current directory is not run.
/// Fails with `exec: "git": executable file not found in $PATH`, or with
/// `exec: "git": cannot run executable found relative to current
/// directory`.
[[nodiscard]] std::optional<Failure> FindGit(std::string& path);

}  // namespace gitcmt

#endif  // COMMIT_PATH_SEARCH_H_
