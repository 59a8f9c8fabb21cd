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
// or, to go on with other work while git lists the packages' files:
//
//   WorkspaceDiscovery discovery;
//   if (auto failure = discovery.Start(top, convention.workspace)) ...
//   ...
//   WorkspaceOrFailure loaded = discovery.Finish();
//
// A work tree without any of the three files, and nothing listed, costs a
// failed open of each and runs nothing.
#ifndef WORKSPACE_DISCOVER_H_
#define WORKSPACE_DISCOVER_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commit/spawn.h"
#include "convention/rules.h"
#include "workspace/manifest.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// The pathspecs that name, from anywhere in the work tree, the package
/// files (`manifest`, "package.json" or "Cargo.toml") of the packages that
/// `globs` take: ":(top,glob)GLOB/MANIFEST" for each included glob,
/// ":(top,glob,exclude)GLOB/MANIFEST" and ":(top,glob,exclude)GLOB/**/MANIFEST"
/// for each excluded one (a "./" at a glob's start and a '/' at its end
/// left out), and ":(top,glob,exclude)**/node_modules/**": what a package
/// manager installs is no package of the workspace. Empty when no glob
/// includes anything.
[[nodiscard]] std::vector<std::string> PackagePathspecs(
    const WorkspaceGlobs& globs, std::string_view manifest);

/// The package directories in `listing` (the NUL-separated output of `git
/// ls-files -z --full-name` for `PackagePathspecs`), the top left out.
[[nodiscard]] std::vector<std::string> PackageDirectories(
    std::string_view listing, std::string_view manifest);

/// The directories where a package whose scope is `scope` lies when its
/// directory has the scope's name: for each included glob "DIR/*" or
/// "DIR/**" without other wildcards, "DIR/SCOPE" ("SCOPE" for "*" and
/// "**"), and the listed packages of `rules` whose scope is `scope`; each
/// once. None for a scope that is no directory's name.
[[nodiscard]] std::vector<std::string> LikelyPackageDirectories(
    const WorkspaceGlobs& globs, const WorkspaceRules& rules,
    std::string_view scope);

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

/// `LoadWorkspace` in two steps: `Start` reads the workspace file and starts
/// the `git ls-files` that lists the packages' files, `Finish` waits for it,
/// reads those files and builds the workspace. The object owns that git:
/// destroyed before `Finish`, it ends it (see `CapturedRun`).
class WorkspaceDiscovery {
 public:
  /// Reads the workspace file of the work tree at `top` and starts git for
  /// its globs, if it has any, calling `before_listing` (when given) with
  /// the globs just before: for what the caller would start beside that
  /// git. Fails as `LoadWorkspace` does when the file does not parse or git
  /// cannot be started; then `Finish` is not to be called. `rules` must
  /// outlive the object.
  [[nodiscard]] std::optional<Failure> Start(
      const std::string& top, const WorkspaceRules& rules,
      const std::function<void(const WorkspaceGlobs&)>& before_listing =
          nullptr);

  /// The workspace, or the failure, that `LoadWorkspace` gives. Call once,
  /// after a `Start` that succeeded.
  [[nodiscard]] WorkspaceOrFailure Finish();

 private:
  std::string top_;
  const WorkspaceRules* rules_ = nullptr;
  PackageKind kind_ = PackageKind::kNpm;
  CapturedRun listing_;
};

}  // namespace gitcmt

#endif  // WORKSPACE_DISCOVER_H_
