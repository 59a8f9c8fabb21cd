// SPDX-License-Identifier: MIT
#include "release/shallow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/text.h"
#include "commit/file.h"

namespace gitcmt {
namespace {

enum class Kind { kNone, kFile, kDirectory };

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Kind::kNone;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  return S_ISREG(info.st_mode) ? Kind::kFile : Kind::kNone;
}

// `path` as written in a file of `dir`: relative to `dir` unless absolute.
std::string Beside(const std::string& dir, std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return dir + "/" + std::string(path);
}

// The first line of the file `path`, trimmed; no value when it cannot be
// read.
std::optional<std::string> FirstLine(const std::string& path) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return std::nullopt;
  std::string_view line = *text;
  line = line.substr(0, line.find('\n'));
  return std::string(TrimSpace(line));
}

// The git directory, found as git finds it: $GIT_DIR, else the first ".git"
// (a directory, or a file "gitdir: DIR") from the current directory up, or
// the first directory that is a bare repository (it has HEAD and objects).
std::optional<std::string> FindGitDirectory() {
  if (const char* dir = std::getenv("GIT_DIR");
      dir != nullptr && *dir != '\0') {
    return std::string(dir);
  }
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  for (std::string path = buffer;;) {
    const std::string base = path == "/" ? "" : path;
    const std::string dot_git = base + "/.git";
    switch (KindOf(dot_git)) {
      case Kind::kDirectory:
        return dot_git;
      case Kind::kFile: {
        std::optional<std::string> line = FirstLine(dot_git);
        constexpr std::string_view kGitDir = "gitdir: ";
        if (!line || !line->starts_with(kGitDir)) return std::nullopt;
        return Beside(path, std::string_view(*line).substr(kGitDir.size()));
      }
      case Kind::kNone:
        break;
    }
    if (KindOf(base + "/HEAD") == Kind::kFile &&
        KindOf(base + "/objects") == Kind::kDirectory) {
      return path;
    }
    const size_t slash = path.rfind('/');
    if (path == "/" || slash == std::string::npos) return std::nullopt;
    path.resize(slash == 0 ? 1 : slash);
  }
}

// The repository's common directory, where the shallow file is:
// $GIT_COMMON_DIR, or the one a linked worktree's "commondir" file names, or
// the git directory itself.
std::optional<std::string> FindCommonDirectory() {
  std::optional<std::string> dir = FindGitDirectory();
  if (!dir) return std::nullopt;
  if (const char* common = std::getenv("GIT_COMMON_DIR");
      common != nullptr && *common != '\0') {
    return std::string(common);
  }
  if (std::optional<std::string> common = FirstLine(*dir + "/commondir")) {
    if (!common->empty()) return Beside(*dir, *common);
  }
  return dir;
}

}  // namespace

std::vector<std::string> ShallowCommits() {
  std::vector<std::string> ids;
  const std::optional<std::string> dir = FindCommonDirectory();
  if (!dir) return ids;
  const std::string path = *dir + "/shallow";
  if (KindOf(path) != Kind::kFile) return ids;
  const std::optional<std::string> text = ReadFile(path);
  if (!text) return ids;
  for (std::string_view rest = *text; !rest.empty();) {
    const size_t feed = rest.find('\n');
    const std::string_view id = TrimSpace(rest.substr(0, feed));
    if (!id.empty()) ids.emplace_back(id);
    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
  }
  return ids;
}

}  // namespace gitcmt
