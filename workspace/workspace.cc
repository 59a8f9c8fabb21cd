// SPDX-License-Identifier: MIT
#include "workspace/workspace.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/text.h"

namespace gitcmt {
namespace {

// Gives the last part of `path`, or all of it when it has no '/': "packages/no-name" gives
// "no-name" and "playground" stays whole. The result is the name of a package that neither file
// names.
std::string_view DirectoryName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "<team file>:LINE:COL: 错误: <text>" at the path of `listed`.
Failure AtListed(const WorkspaceRules& rules, const ListedPackage& listed,
                 std::string_view text) {
  // Builds "<rules.file>:LINE:COL: 错误: " and then appends `text`; with an empty file name the
  // result starts with ':'.
  std::string line(rules.file);
  line += ':' + std::to_string(listed.line) + ':' +
          std::to_string(listed.column) + ": 错误: ";
  line += text;
  return {std::move(line)};
}

}  // namespace

std::string_view ManifestName(PackageKind kind) {
  // kNone has no package file, so it, like any value the switch does not match, gives an empty
  // name.
  switch (kind) {
    case PackageKind::kNpm:
      return "package.json";
    case PackageKind::kCargo:
      return "Cargo.toml";
    case PackageKind::kNone:
      break;
  }
  return {};
}

std::string DefaultScope(std::string_view name) {
  // Only a name starting with '@' loses its prefix, up to and including the first '/': "@org/ui"
  // gives "ui", while "@org" with no '/' and "core" stay whole.
  if (name.starts_with('@')) {
    if (const size_t slash = name.find('/'); slash != std::string_view::npos) {
      name.remove_prefix(slash + 1);
    }
  }
  return std::string(name);
}

std::vector<std::string> Workspace::ScopesHolding(
    std::span<const std::string> paths) const {
  // There is one flag per package, indexed like packages_, so a package that holds several paths
  // is marked once and the scopes come out in path order rather than in the order of `paths`.
  std::vector<bool> holds(packages_.size());
  for (const std::string& path : paths) {
    if (const Package* owner = Owner(path)) holds[IndexOf(*owner)] = true;
  }
  std::vector<std::string> scopes;
  for (size_t i = 0; i < packages_.size(); ++i) {
    if (holds[i]) scopes.push_back(packages_[i].scope);
  }
  return scopes;
}

const Package* Workspace::Owner(std::string_view path) const {
  // A default-built workspace has no indexes, so it owns nothing.
  if (!indexes_) return nullptr;
  const auto& by_path = indexes_->by_path;
  // Tries the whole path and then drops one trailing part at a time, so the first hit is the
  // longest package path. For example, "packages/app/plugins/xy/index.ts" misses three times
  // before "packages/app" matches. Because parts are cut at '/', "packages/apple/a.ts" never
  // reaches "packages/app".
  while (!path.empty()) {
    if (auto found = by_path.find(path); found != by_path.end()) {
      return &packages_[found->second];
    }
    const size_t slash = path.rfind('/');
    // A single part with no match means no package holds the path.
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
  return nullptr;
}

const Package* Workspace::ByScope(std::string_view scope) const {
  if (!indexes_) return nullptr;
  // A scope that two unlisted packages share was erased from by_scope during the build, so it
  // finds nothing here.
  auto found = indexes_->by_scope.find(scope);
  return found == indexes_->by_scope.end() ? nullptr
                                           : &packages_[found->second];
}

const Package* Workspace::ByName(std::string_view name) const {
  if (!indexes_) return nullptr;
  auto found = indexes_->by_name.find(name);
  return found == indexes_->by_name.end() ? nullptr : &packages_[found->second];
}

Convention WithPackageScopes(const Convention& convention,
                             const Workspace& workspace) {
  // An empty workspace adds no scopes, so the convention is returned unchanged.
  if (workspace.empty()) return convention;
  // The joined convention keeps the texts of the first alive beside its
  // own: the package scopes.
  struct Texts {
    // Keeps the original convention's texts alive for as long as the joined convention lives.
    std::shared_ptr<const std::deque<std::string>> first;
    // A deque is used because emplace_back into it never moves the strings already in it, so
    // references to earlier scopes stay valid as more are added.
    std::deque<std::string> added;
  };
  auto texts = std::make_shared<Texts>();
  texts->first = convention.texts;
  Convention joined = convention;
  for (const Package& package : workspace.packages()) {
    // Checked against the joined list, which grows as scopes are added, so a scope shared by two
    // packages, or already in the convention, is added once.
    if (std::find(joined.scopes.begin(), joined.scopes.end(), package.scope) !=
        joined.scopes.end()) {
      continue;
    }
    joined.scopes.push_back(texts->added.emplace_back(package.scope));
  }
  // This is an aliasing shared_ptr: it points at `added` but owns the whole Texts, so `first`
  // stays alive with it.
  joined.texts =
      std::shared_ptr<const std::deque<std::string>>(texts, &texts->added);
  return joined;
}

WorkspaceOrFailure BuildWorkspace(std::vector<FoundPackage> found,
                                  const WorkspaceRules& rules) {
  // Sorting by path puts duplicates side by side, so unique keeps one entry per path, and it lets
  // the binary search below work.
  std::sort(found.begin(), found.end(),
            [](const FoundPackage& a, const FoundPackage& b) {
              return a.path < b.path;
            });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const FoundPackage& a, const FoundPackage& b) {
                            return a.path == b.path;
                          }),
              found.end());
  // The listed package of each path, and the found ones that none lists.
  std::unordered_map<std::string_view, const ListedPackage*> listed;
  for (const ListedPackage& package : rules.packages) {
    listed.emplace(package.path, &package);
  }
  for (const ListedPackage& package : rules.packages) {
    // The comparator accepts a FoundPackage on either side, because binary_search calls it both
    // ways round.
    const bool known = std::binary_search(
        found.begin(), found.end(), package.path,
        [](const auto& a, const auto& b) {
          if constexpr (std::is_same_v<std::decay_t<decltype(a)>,
                                       FoundPackage>) {
            return a.path < std::string_view(b);
          } else {
            return std::string_view(a) < b.path;
          }
        });
    if (!known) {
      // A listed path with no package file becomes a kNone package with no name, so its name comes
      // from the team file or from its directory.
      found.push_back({.path = std::string(package.path),
                       .name = {},
                       .is_private = false,
                       .kind = PackageKind::kNone});
    }
  }
  // Sorted again because the added packages sit at the end, and packages_ must be in path order.
  std::sort(found.begin(), found.end(),
            [](const FoundPackage& a, const FoundPackage& b) {
              return a.path < b.path;
            });

  Workspace workspace;
  workspace.independent_ = rules.independent;
  workspace.check_scope_ = rules.check_scope;
  auto indexes = std::make_shared<Workspace::Indexes>();
  std::vector<const ListedPackage*> sources;
  for (FoundPackage& package : found) {
    const auto entry = listed.find(package.path);
    const ListedPackage* list = entry == listed.end() ? nullptr : entry->second;
    Package made;
    made.path = std::move(package.path);
    made.kind = package.kind;
    // Each key prefers the listed value, and a listing that omits a key falls back the way an
    // unlisted package does.
    made.name = list != nullptr && list->name ? std::string(*list->name)
                : !package.name.empty()       ? std::move(package.name)
                                        : std::string(DirectoryName(made.path));
    made.scope = list != nullptr && list->scope ? std::string(*list->scope)
                                                : DefaultScope(made.name);
    made.tag_prefix = list != nullptr && list->tag_prefix
                          ? std::string(*list->tag_prefix)
                          : made.name + "@";
    made.released = list != nullptr || !package.is_private;
    workspace.packages_.push_back(std::move(made));
    // sources[i] is the listing of packages_[i], or nullptr; clash and enter use it to tell listed
    // packages from found ones.
    sources.push_back(list);
  }
  // A clash that involves a listed package is told at it (the later one's
  // when both are listed).
  // The text names the other package of the two.
  auto clash = [&](size_t earlier, size_t later, std::string_view what,
                   std::string_view value) -> Failure {
    // When the later package is listed, the failure is at it and names the earlier. Otherwise the
    // earlier must be the listed one, so the failure is at the earlier and names the later. For
    // example, listed "0" and found "b", both named "same", fail at the listing and name b.
    const bool at_later = sources[later] != nullptr;
    const Package& other = workspace.packages_[at_later ? earlier : later];
    std::string text = std::string(what) + " " + Quote(value) + " 与 " +
                       other.path + " 的包相同";
    return AtListed(rules, *sources[at_later ? later : earlier], text);
  };
  // A clash between two found packages that the team's file does not list
  // is no error: a workspace's test fixtures often share a name. Such a
  // name, scope or tag prefix names neither package, and a package whose
  // tag prefix is not its own alone is not released (its tags would be the
  // other's).
  std::vector<Package>& packages = workspace.packages_;
  using Index = std::unordered_map<std::string_view, size_t>;
  // The names and the scopes that two found packages share.
  std::unordered_set<std::string_view> shared_names;
  std::unordered_set<std::string_view> shared_scopes;
  auto enter = [&](Index& index, std::string_view key, size_t i,
                   std::string_view what) -> std::optional<Failure> {
    // fresh is false when the key is already present; the index then keeps the earlier package's
    // index.
    auto [at, fresh] = index.emplace(key, i);
    if (fresh) return std::nullopt;
    const size_t earlier = at->second;
    if (sources[earlier] != nullptr || sources[i] != nullptr) {
      return clash(earlier, i, what, key);
    }
    // The label passed by the caller is what tells a tag prefix clash from a name or scope clash.
    if (what == "包的标签前缀") {
      packages[earlier].released = false;
      packages[i].released = false;
    } else {
      (&index == &indexes->by_name ? shared_names : shared_scopes).insert(key);
    }
    return std::nullopt;
  };
  Index prefixes;
  // Names and scopes of all packages are entered before any tag prefix, so a name or scope clash
  // is reported first.
  for (size_t i = 0; i < packages.size(); ++i) {
    indexes->by_path.emplace(packages[i].path, i);
    if (auto failure = enter(indexes->by_name, packages[i].name, i, "包名")) {
      return *failure;
    }
    if (auto failure =
            enter(indexes->by_scope, packages[i].scope, i, "包的范围")) {
      return *failure;
    }
  }
  for (size_t i = 0; i < packages.size(); ++i) {
    if (auto failure =
            enter(prefixes, packages[i].tag_prefix, i, "包的标签前缀")) {
      return *failure;
    }
  }
  // For example, "a", "b" and "c" all named "same" record "same" twice, as b and c both clash with
  // a; erasing it here leaves ByName("same") null for all three.
  for (std::string_view name : shared_names) indexes->by_name.erase(name);
  for (std::string_view scope : shared_scopes) indexes->by_scope.erase(scope);
  workspace.indexes_ = std::move(indexes);
  return workspace;
}

std::variant<const Package*, Failure> PackageNamed(const Workspace& workspace,
                                                   std::string_view name) {
  // The name is tried first and then the scope, so a string that is one package's name and
  // another's scope picks the named one.
  if (const Package* package = workspace.ByName(name)) return package;
  if (const Package* package = workspace.ByScope(name)) return package;
  const std::vector<Package>& packages = workspace.packages();
  // A name or scope that packages share names none of them.
  std::vector<const Package*> sharing;
  // By this point the key is either absent or was erased because packages share it, so any match
  // here is one of those sharing packages.
  for (const Package& package : packages) {
    if (package.name == name || package.scope == name) {
      sharing.push_back(&package);
    }
  }
  std::string text;
  if (!sharing.empty()) {
    text.append("工作区中有 ").append(std::to_string(sharing.size()));
    text.append(" 个包名为 '").append(name).append("'（");
    text += NameList(sharing.size(), [&sharing](size_t i) {
      return std::string_view(sharing[i]->path);
    });
    text +=
        "），无法区分：请在 .git-cmt.toml 的 [[packages]] "
        "中为它们写明不同的 name 或 scope";
    return Failure{std::move(text)};
  }
  text.append("工作区中没有名为 '").append(name).append("' 的包");
  // With no packages there are no names to list or to suggest.
  if (packages.empty()) return Failure{text + "：工作区中没有包"};
  // Each name once, in the packages' order.
  std::vector<std::string_view> names;
  std::unordered_set<std::string_view> seen;
  for (const Package& package : packages) {
    // seen keeps each name once and is reused below, so that a scope equal to a listed name is not
    // offered again.
    if (seen.insert(package.name).second) names.emplace_back(package.name);
  }
  text += "，已有的包：";
  text += NameList(names.size(), [&names](size_t i) { return names[i]; });
  std::vector<std::string_view> known = names;
  // Scopes join the candidates for CloseScope but not the printed list: "UI" lists "@org/ui" and
  // "utils" yet suggests the scope "ui".
  for (const Package& package : packages) {
    if (package.scope != package.name && seen.insert(package.scope).second) {
      known.emplace_back(package.scope);
    }
  }
  // An empty result means nothing is close enough, and no suggestion is added.
  if (std::string_view close = CloseScope(name, known); !close.empty()) {
    text.append("；是否想写 '").append(close).append("'?");
  }
  return Failure{std::move(text)};
}

}  // namespace gitcmt
