// SPDX-License-Identifier: MIT
// The packages of a workspace (a repository that holds many packages, as
// pnpm, npm, yarn and Cargo workspaces do), and which package a path
// belongs to. discover.h finds the packages in a work tree; what is here
// touches no file or process.
//
// Calling sequence:
//
//   std::vector<Package> found = ...;           // discovered, see discover.h
//   WorkspaceOrFailure built = BuildWorkspace(std::move(found), rules);
//   if (const Failure* failure = std::get_if<Failure>(&built)) ...
//   const Workspace& workspace = std::get<Workspace>(built);
//   const Package* owner = workspace.Owner("packages/ui/src/app.ts");
//   const Package* named = workspace.ByScope("ui");
//
// A path is relative to the top of the work tree, with '/' between its
// parts and no "./", ".." or final '/' (as git names tracked files).
#ifndef WORKSPACE_WORKSPACE_H_
#define WORKSPACE_WORKSPACE_H_

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/types.h"
#include "convention/rules.h"

namespace gitcmt {

/// The tool that a package belongs to, by the file that describes it.
enum class PackageKind {
  kNpm,    ///< package.json
  kCargo,  ///< Cargo.toml
  kNone,   ///< listed in the team's file, with neither file
};

/// The file that describes a package of `kind` ("package.json",
/// "Cargo.toml"; empty for `kNone`).
[[nodiscard]] std::string_view ManifestName(PackageKind kind);

/// One package of a workspace.
struct Package {
  /// Its directory, relative to the top; never empty.
  std::string path;
  /// Its name: the team file's, else its package file's `name`, else the
  /// directory's name.
  std::string name;
  /// The scope that names it in a header: the team file's, else the name
  /// without an "@org/" part.
  std::string scope;
  /// What its tags start with: the team file's, else the name and "@"
  /// ("create-vite@", "@org/ui@").
  std::string tag_prefix;
  /// Whether it is released: not when its package file marks it private
  /// ("private": true, publish = false) or gives it no name, unless the
  /// team's file lists it.
  bool released = true;
  PackageKind kind = PackageKind::kNpm;

  bool operator==(const Package&) const = default;
};

/// A package as discovery finds it, before the team's file has its say.
struct FoundPackage {
  std::string path;
  /// The package file's `name`; empty when it has none.
  std::string name;
  /// "private": true, or publish = false, or a file without a name, which
  /// cannot be published either.
  bool is_private = false;
  PackageKind kind = PackageKind::kNpm;
};

/// The packages of a work tree and the team's settings for them. An empty
/// workspace (the default) is a repository without packages.
class Workspace {
 public:
  Workspace() = default;

  /// Whether each package has its own version, tags and changelog.
  [[nodiscard]] bool independent() const { return independent_; }
  /// Whether the check refuses a package's scope that the commit does not
  /// touch.
  [[nodiscard]] bool check_scope() const { return check_scope_; }
  /// The packages, ordered by path (bytewise); the order every list of
  /// packages follows.
  [[nodiscard]] const std::vector<Package>& packages() const {
    return packages_;
  }
  [[nodiscard]] bool empty() const { return packages_.empty(); }

  /// The package holding `path` (a file or a directory): the one with the
  /// longest path that is `path` or one of its parent directories; nullptr
  /// for a path under no package. Takes time in the number of `path`'s
  /// parts, not of packages.
  [[nodiscard]] const Package* Owner(std::string_view path) const;
  /// The scopes of the packages holding `paths` (each as `Owner` takes
  /// it), each once, in the packages' order; a path under no package adds
  /// nothing.
  [[nodiscard]] std::vector<std::string> ScopesHolding(
      std::span<const std::string> paths) const;
  /// The package that `scope` names, or nullptr.
  [[nodiscard]] const Package* ByScope(std::string_view scope) const;
  /// The package named `name`, or nullptr.
  [[nodiscard]] const Package* ByName(std::string_view name) const;
  /// The place of `package` (one of `packages()`) in `packages()`.
  [[nodiscard]] size_t IndexOf(const Package& package) const {
    return static_cast<size_t>(&package - packages_.data());
  }

 private:
  friend std::variant<Workspace, Failure> BuildWorkspace(
      std::vector<FoundPackage> found, const WorkspaceRules& rules);
  bool independent_ = false;
  bool check_scope_ = false;
  std::vector<Package> packages_;
  // Views into `packages_`, which never changes after `Index`; kept behind
  // a pointer so that a moved workspace keeps them valid.
  struct Indexes {
    std::unordered_map<std::string_view, size_t> by_path;
    std::unordered_map<std::string_view, size_t> by_scope;
    std::unordered_map<std::string_view, size_t> by_name;
  };
  std::shared_ptr<const Indexes> indexes_;
};

using WorkspaceOrFailure = std::variant<Workspace, Failure>;

/// The package that `name` names in `workspace`, by its name or its scope;
/// else a failure: "工作区中没有名为 'x' 的包，已有的包：a、b", and
/// "；是否想写 'y'?" when a name or scope is close to it.
[[nodiscard]] std::variant<const Package*, Failure> PackageNamed(
    const Workspace& workspace, std::string_view name);

/// The default scope of a package named `name`: the name without an
/// "@org/" part ("@org/ui" → "ui").
[[nodiscard]] std::string DefaultScope(std::string_view name);

/// The workspace of the `found` packages and the team's `rules`: a listed
/// package sets the keys it gives of the found one at its path, or adds
/// one (its kind `kind_of(path)`, see `BuildWorkspace`'s callers); a listed
/// package is released even when private. A failure when two packages end
/// up with one name, scope or tag prefix: "<team file>:LINE:COL: 错误: …"
/// at the path of the listed one involved, else "<package file>: 错误: …"
/// naming the later package's file and the earlier package.
[[nodiscard]] WorkspaceOrFailure BuildWorkspace(std::vector<FoundPackage> found,
                                                const WorkspaceRules& rules);

/// `convention` with the scopes of `workspace`'s packages after its listed
/// ones (those not listed already, in the packages' order): the dialogue
/// numbers and offers them, and they are allowed when no other scope is.
[[nodiscard]] Convention WithPackageScopes(const Convention& convention,
                                           const Workspace& workspace);

}  // namespace gitcmt

#endif  // WORKSPACE_WORKSPACE_H_
