// SPDX-License-Identifier: MIT
// What a package file says of a package and of a workspace: a
// package.json read with RapidJSON, a Cargo.toml with toml++ (through
// convention/toml.h), a pnpm-workspace.yaml with libyaml.
//
// Calling sequence:
//
//   ManifestOrFailure read = ReadManifest(PackageKind::kNpm, text,
//   "package.json"); if (const Failure* failure = std::get_if<Failure>(&read))
//   ... const Manifest& manifest = std::get<Manifest>(read);
//
// Nothing here touches a file.
#ifndef WORKSPACE_MANIFEST_H_
#define WORKSPACE_MANIFEST_H_

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/types.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// The globs of a workspace's packages, as its file writes them
/// ("packages/*", "apps/**"); `exclude` holds those that leave packages
/// out (pnpm's and npm's "!" ones without their "!", Cargo's exclude).
struct WorkspaceGlobs {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
};

/// What a package.json or Cargo.toml says.
struct Manifest {
  /// "name" of package.json, [package] name of Cargo.toml; empty without.
  std::string name;
  /// "private": true; publish = false.
  bool is_private = false;
  /// Whether the file makes a workspace ("workspaces" in package.json, a
  /// [workspace] table in Cargo.toml), and its globs.
  bool workspace = false;
  WorkspaceGlobs globs;
};

using ManifestOrFailure = std::variant<Manifest, Failure>;

/// Reads `text` as the package file of `kind` (`kNpm` or `kCargo`); `shown`
/// names it in a failure: "<shown>:LINE:COL: 错误: 不是有效的 JSON…" (or
/// TOML). "workspaces" is an array of globs, or an object whose
/// "packages" is one; a value of another kind is taken as none.
[[nodiscard]] ManifestOrFailure ReadManifest(PackageKind kind,
                                             std::string_view text,
                                             std::string_view shown);

using GlobsOrFailure = std::variant<WorkspaceGlobs, Failure>;

/// Reads the `packages:` list of a pnpm-workspace.yaml (`shown` names it in
/// a failure, "<shown>:LINE:COL: 错误: 不是有效的 YAML：…"); a list without
/// it, or a file without the key, gives no globs.
[[nodiscard]] GlobsOrFailure ReadPnpmWorkspace(std::string_view text,
                                               std::string_view shown);

}  // namespace gitcmt

#endif  // WORKSPACE_MANIFEST_H_
