// SPDX-License-Identifier: MIT
// The boundary of a shallow clone: git names the commits at which the
// fetched history was cut in the file "shallow" of the repository's
// directory, and lists them as if they had no parents, so that a listing
// that reaches them looks complete when it is not.
//
// Calling sequence:
//
//   for (const std::string& id : ShallowCommits())
//     if (log.Lists(id)) ... the history is cut short
//
// Nothing here fails or runs git: a repository that cannot be found, or a
// full clone, has no such file and gives no commits.
#ifndef RELEASE_SHALLOW_H_
#define RELEASE_SHALLOW_H_

#include <string>
#include <vector>

namespace gitcmt {

/// Returns the ids that git's shallow file names (one a line) for the
/// repository of the current directory: its common directory is found as
/// git finds it ($GIT_DIR, else the first ".git" directory or "gitdir:" file
/// from here up, or a bare repository; then $GIT_COMMON_DIR or a linked
/// worktree's "commondir"). A full clone gives none, for a look at the file
/// and no git run.
[[nodiscard]] std::vector<std::string> ShallowCommits();

}  // namespace gitcmt

#endif  // RELEASE_SHALLOW_H_
