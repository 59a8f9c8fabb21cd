// SPDX-License-Identifier: MIT
// Finds the packages of the work tree: from the globs of its
// pnpm-workspace.yaml, else of its package.json's "workspaces", else of its
// Cargo.toml's [workspace] (the first of the three files that there is and
// makes a workspace), matched against the files git tracks by one
// `git ls-files` (git's pathspecs know "**", which glob(3) does not), and
// the team's listed packages.
//
// Calling sequence:
//
//   WorkspaceOrFailure loaded = LoadWorkspace(top, convention.workspace);
//
// A work tree without any of the three files, and nothing listed, costs a
// failed open of each and runs nothing.
#ifndef WORKSPACE_DISCOVER_H_
#define WORKSPACE_DISCOVER_H_

#include <string>
#include <string_view>
#include <vector>

#include "convention/rules.h"
#include "workspace/manifest.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// The pathspecs that name, from anywhere in the work tree, the package
/// files (`manifest`, "package.json" or "Cargo.toml") of the packages that
/// `globs` take: ":(top,glob)GLOB/MANIFEST" for each included glob,
/// ":(top,glob,exclude)GLOB/MANIFEST" and ":(top,glob,exclude)GLOB/**/MANIFEST"
/// for each excluded one (a "./" at a glob's start and a '/' at its end
/// left out). Empty when no glob includes anything.
[[nodiscard]] std::vector<std::string> PackagePathspecs(
    const WorkspaceGlobs& globs, std::string_view manifest);

/// The package directories in `listing` (the NUL-separated output of `git
/// ls-files -z --full-name` for `PackagePathspecs`), the top left out.
[[nodiscard]] std::vector<std::string> PackageDirectories(
    std::string_view listing, std::string_view manifest);

/// The workspace of the work tree whose top is `top` (an absolute path),
/// with the team's `rules`; an empty one when the tree has no workspace
/// file and the rules list no package. A pnpm-workspace.yaml that does not
/// parse is a failure; a top-level package.json or Cargo.toml that does not
/// parse makes no workspace, and a package's file that does not parse or
/// cannot be read (deleted, but still tracked) gives a package without a
/// name from its file (-bump, which writes those files, tells what is wrong
/// with them). git runs in the current directory.
[[nodiscard]] WorkspaceOrFailure LoadWorkspace(const std::string& top,
                                               const WorkspaceRules& rules);

}  // namespace gitcmt

#endif  // WORKSPACE_DISCOVER_H_
