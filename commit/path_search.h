// SPDX-License-Identifier: MIT
// The search of $PATH for the program the git hand-off runs.
#ifndef COMMIT_PATH_SEARCH_H_
#define COMMIT_PATH_SEARCH_H_

#include <optional>
#include <string>
#include <string_view>

namespace gitcmt {

/// Returns the first "dir/name" that exists, is not a directory and may be
/// executed, for the directories of `path_list` in order (a colon-separated
/// list, as in $PATH, where an empty entry stands for the current
/// directory). Returns no value when nothing matches, and when `path_list`
/// is null or empty. The match may be a relative path.
[[nodiscard]] std::optional<std::string> FindInPath(std::string_view name,
                                                    const char* path_list);

}  // namespace gitcmt

#endif  // COMMIT_PATH_SEARCH_H_
