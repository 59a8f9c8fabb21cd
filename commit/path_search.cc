// SPDX-License-Identifier: MIT
#include "commit/path_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace gitcmt {

std::optional<std::string> FindInPath(std::string_view name,
                                      const char* path_list) {
  if (path_list == nullptr) return std::nullopt;
  std::string_view list(path_list);
  if (list.empty()) return std::nullopt;
  for (;;) {
    size_t colon = list.find(':');
    // With no colon left, the whole rest of the list is the last entry.
    std::string_view dir = list.substr(0, colon);
    // An empty entry, from "::" or a leading or trailing colon, is searched as ".", giving
    // "./name".
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    struct stat info;
    // stat follows links, so a link to a program counts; AT_EACCESS checks execution with the
    // effective ids.
    if (stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
        faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    list.remove_prefix(colon + 1);
  }
}

std::optional<Failure> FindGit(std::string& path) {
  std::optional<std::string> found = FindInPath("git", std::getenv("PATH"));
  if (!found) {
    return Failure{"exec: \"git\": executable file not found in $PATH"};
  }
  // A match through "." or a relative entry, as "./git" or "rel/git", is refused.
  if (found->front() != '/') {
    return Failure{
        "exec: \"git\": cannot run executable found relative to current "
        "directory"};
  }
  path = std::move(*found);
  return std::nullopt;
}

}  // namespace gitcmt
