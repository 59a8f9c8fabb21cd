// SPDX-License-Identifier: MIT
#include "workspace/discover.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "base/text.h"
#include "commit/commit.h"

namespace gitcmt {
namespace {

// The wait that Finish hands to CapturedRun::Finish for the git ls-files started by Start.
constexpr int kLingerMs = 1000;

// The contents of the regular file at `path`; no value when there is none
// (or it cannot be read).
std::optional<std::string> ReadIfThere(const std::string& path) {
  // O_NONBLOCK keeps the open from blocking when the path names a FIFO with no writer, O_NOCTTY
  // keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps the
  // descriptor out of any program started later.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  bool failed = false;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file and ends the loop normally; any error other than EINTR throws away what
    // was already read, so a partly read file is treated as no file at all.
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return text;
}

// Strips every leading "./" and every trailing '/': "././packages//" becomes "packages", and "./"
// becomes the empty string, which stands for the top itself. "." is left as it is.
std::string_view Trimmed(std::string_view glob) {
  while (glob.starts_with("./")) glob.remove_prefix(2);
  while (glob.ends_with('/')) glob.remove_suffix(1);
  return glob;
}

// The file of kind `kind` in the directory `directory` (relative to
// `top`), read into `found`.
void ReadPackage(const std::string& top, const std::string& directory,
                 PackageKind kind, FoundPackage& found) {
  // The path relative to the top, for example "packages/a/package.json", serves both to open the
  // file (with `top` in front) and to name it in diagnostics.
  const std::string shown = directory + "/" + std::string(ManifestName(kind));
  std::optional<std::string> text = ReadIfThere(top + "/" + shown);
  found.path = directory;
  found.kind = kind;
  // No file: the name and is_private keep whatever the caller put in `found`; only path and kind
  // have been set.
  if (!text) return;
  // A file that does not parse leaves the package its directory's name:
  // -bump, which writes the file, tells what is wrong with it.
  ManifestOrFailure read = ReadManifest(kind, *text, shown);
  if (std::holds_alternative<Failure>(read)) return;
  Manifest& manifest = std::get<Manifest>(read);
  // A file without a name cannot be published: such a package (a test
  // fixture, most often) is not released unless listed.
  found.is_private = manifest.is_private || manifest.name.empty();
  found.name = std::move(manifest.name);
}

}  // namespace

std::vector<std::string> PackagePathspecs(const WorkspaceGlobs& globs,
                                          std::string_view manifest) {
  std::vector<std::string> specs;
  for (const std::string& glob : globs.include) {
    const std::string_view trimmed = Trimmed(glob);
    specs.push_back(":(top,glob)" + std::string(trimmed) +
                    (trimmed.empty() ? "" : "/") + std::string(manifest));
  }
  // Without an include glob nothing is listed, so no exclusion is added and Start runs no git.
  if (specs.empty()) return specs;
  for (const std::string& glob : globs.exclude) {
    const std::string trimmed(Trimmed(glob));
    // Two specs per excluded glob: one drops the manifest in the excluded directory itself, the
    // other drops manifests at any depth under it.
    const std::string base = trimmed.empty() ? "" : trimmed + "/";
    specs.push_back(":(top,glob,exclude)" + base + std::string(manifest));
    specs.push_back(":(top,glob,exclude)" + base + "**/" +
                    std::string(manifest));
  }
  // What a package manager installs is none of the workspace's packages,
  // even when a repository tracks it.
  specs.emplace_back(":(top,glob,exclude)**/node_modules/**");
  return specs;
}

std::vector<std::string> LikelyPackageDirectories(const WorkspaceGlobs& globs,
                                                  const WorkspaceRules& rules,
                                                  std::string_view scope) {
  std::vector<std::string> directories;
  // A scope that is empty, ".", "..", or holds a '/' cannot be one directory's name, so no
  // directory is guessed.
  if (scope.empty() || scope == "." || scope == ".." ||
      scope.find('/') != std::string_view::npos) {
    return directories;
  }
  auto add = [&directories](std::string directory) {
    if (std::find(directories.begin(), directories.end(), directory) ==
        directories.end()) {
      directories.push_back(std::move(directory));
    }
  };
  for (const std::string& glob : globs.include) {
    std::string_view base = Trimmed(glob);
    if (base == "*" || base == "**") {
      base = {};
    } else if (base.ends_with("/**")) {
      base.remove_suffix(3);
    } else if (base.ends_with("/*")) {
      base.remove_suffix(2);
    } else {
      continue;
    }
    if (base.find_first_of("*?[\\") != std::string_view::npos) continue;
    add(base.empty() ? std::string(scope)
                     : std::string(base) + "/" + std::string(scope));
  }
  // Listed packages come after the glob-derived directories and are also added only once.
  for (const ListedPackage& listed : rules.packages) {
    if (listed.scope == scope) add(std::string(listed.path));
  }
  return directories;
}

// Example: listing "package.json\0packages/a/package.json\0" with manifest "package.json" gives
// only "packages/a"; the first path is no longer than the manifest name, and a path such as
// "packages/apackage.json" fails the '/' check.
std::vector<std::string> PackageDirectories(std::string_view listing,
                                            std::string_view manifest) {
  std::vector<std::string> directories;
  while (!listing.empty()) {
    const size_t end = listing.find('\0');
    std::string_view path = listing.substr(0, end);
    // A last entry without a trailing NUL is taken whole and empties the listing, ending the loop.
    listing.remove_prefix(end == std::string_view::npos ? listing.size()
                                                        : end + 1);
    // "DIR/MANIFEST"; the top's own file is the workspace's.
    if (path.size() > manifest.size() && path.ends_with(manifest) &&
        path[path.size() - manifest.size() - 1] == '/') {
      directories.emplace_back(
          path.substr(0, path.size() - manifest.size() - 1));
    }
  }
  return directories;
}

// Runs Start and Finish back to back; when Start fails, Finish is skipped and the discovery object
// is destroyed.
WorkspaceOrFailure LoadWorkspace(const std::string& top,
                                 const WorkspaceRules& rules) {
  WorkspaceDiscovery discovery;
  if (std::optional<Failure> failure = discovery.Start(top, rules)) {
    return *failure;
  }
  return discovery.Finish();
}

std::optional<Failure> WorkspaceDiscovery::Start(
    const std::string& top, const WorkspaceRules& rules,
    const std::function<void(const WorkspaceGlobs&)>& before_listing) {
  top_ = top;
  rules_ = &rules;
  WorkspaceGlobs globs;
  // The kind stays npm for a pnpm workspace, whose packages are listed by their package.json
  // files, and when no workspace file is found.
  PackageKind kind = PackageKind::kNpm;
  bool found_file = false;
  if (std::optional<std::string> pnpm =
          ReadIfThere(top + "/pnpm-workspace.yaml")) {
    GlobsOrFailure read = ReadPnpmWorkspace(*pnpm, "pnpm-workspace.yaml");
    // Unlike the other two files, a pnpm-workspace.yaml that does not parse is returned as the
    // failure.
    if (Failure* failure = std::get_if<Failure>(&read)) return *failure;
    globs = std::get<WorkspaceGlobs>(std::move(read));
    found_file = true;
  }
  // package.json is tried before Cargo.toml; a file that exists and parses but declares no
  // workspace lets the next one be tried, and the first that makes a workspace ends the loop.
  for (PackageKind top_kind : {PackageKind::kNpm, PackageKind::kCargo}) {
    if (found_file) break;
    std::string path = top;
    path += '/';
    path += ManifestName(top_kind);
    std::optional<std::string> text = ReadIfThere(path);
    if (!text) continue;
    // A top-level file that does not parse makes no workspace; -bump tells
    // what is wrong with it.
    ManifestOrFailure read =
        ReadManifest(top_kind, *text, ManifestName(top_kind));
    if (std::holds_alternative<Failure>(read)) continue;
    Manifest& manifest = std::get<Manifest>(read);
    if (!manifest.workspace) continue;
    globs = std::move(manifest.globs);
    kind = top_kind;
    found_file = true;
  }
  kind_ = kind;
  const std::vector<std::string> specs =
      PackagePathspecs(globs, ManifestName(kind));
  // No included glob: no git is started and before_listing is not called, so Finish sees no
  // running listing and builds the workspace from the listed packages alone.
  if (specs.empty()) return std::nullopt;
  std::vector<std::string> args = {"ls-files", "-z", "--full-name", "--"};
  args.insert(args.end(), specs.begin(), specs.end());
  if (before_listing) before_listing(globs);
  // The failure, if any, of starting git is Start's own.
  return StartGit(args, listing_);
}

WorkspaceOrFailure WorkspaceDiscovery::Finish() {
  const std::string& top = top_;
  const WorkspaceRules& rules = *rules_;
  std::vector<FoundPackage> found;
  // False when Start found no include glob and so started nothing.
  if (listing_.Running()) {
    const std::string_view manifest = ManifestName(kind_);
    RunResult run = listing_.Finish(kLingerMs);
    if (run.failure) return *run.failure;
    // A git that was killed or exited non-zero gives a listing that cannot be trusted, so the
    // whole load fails.
    if (run.signal != 0 || run.status != 0) {
      return Failure{"git ls-files 以状态 " + std::to_string(run.status) +
                     " 结束，无法列出工作区的包"};
    }
    for (std::string& directory : PackageDirectories(run.output, manifest)) {
      FoundPackage package;
      ReadPackage(top, directory, kind_, package);
      found.push_back(std::move(package));
    }
  }
  // A listed package that the globs do not take: its kind by the file it
  // has.
  for (const ListedPackage& listed : rules.packages) {
    bool known = false;
    for (const FoundPackage& package : found) {
      // A listed package counts as found when its path equals, as a string, the path of a package
      // found through the globs.
      known = known || package.path == listed.path;
    }
    if (known) continue;
    // kNone stays when the directory has neither file: the package keeps its listed path, no name,
    // and is not private.
    FoundPackage package{.path = std::string(listed.path),
                         .name = {},
                         .is_private = false,
                         .kind = PackageKind::kNone};
    // package.json is looked for before Cargo.toml, and only the first that exists is read; one
    // that exists but cannot be read or parsed still sets the kind and leaves the name empty.
    for (PackageKind own : {PackageKind::kNpm, PackageKind::kCargo}) {
      const std::string file =
          top + "/" + package.path + "/" + std::string(ManifestName(own));
      if (::access(file.c_str(), F_OK) != 0) continue;
      ReadPackage(top, package.path, own, package);
      break;
    }
    found.push_back(std::move(package));
  }
  // Glob-found packages come first, then the listed ones in the order of the rules.
  return BuildWorkspace(std::move(found), rules);
}

}  // namespace gitcmt
