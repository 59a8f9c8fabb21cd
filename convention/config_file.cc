// SPDX-License-Identifier: MIT
#include "convention/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/output.h"

namespace gitcmt {
namespace {

constexpr std::string_view kFileName = ".git-cmt.toml";
constexpr std::string_view kNoWorkTree = "不在 git 仓库的工作区中";

// The ceilings that GIT_CEILING_DIRECTORIES names, as git takes them.
std::vector<std::string> Ceilings(std::string_view list) {
  std::vector<std::string> ceilings;
  bool resolve = true;
  while (true) {
    const size_t colon = list.find(':');
    const std::string entry(list.substr(0, colon));
    if (entry.empty()) {
      resolve = false;  // the entries after an empty one are taken as given
    } else if (entry[0] == '/') {
      if (!resolve) {
        ceilings.push_back(entry);
      } else if (char* real = ::realpath(entry.c_str(), nullptr)) {
        ceilings.emplace_back(real);
        std::free(real);  // NOLINT(cppcoreguidelines-no-malloc)
      }
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return ceilings;
}

// The length of the longest ceiling that is a proper ancestor of `path`
// (its trailing '/' left out, so that "/" counts 0), or -1.
ptrdiff_t LongestCeiling(std::string_view path,
                         const std::vector<std::string>& ceilings) {
  ptrdiff_t longest = -1;
  if (path == "/") return longest;
  for (std::string_view ceiling : ceilings) {
    if (ceiling.ends_with('/')) ceiling.remove_suffix(1);
    if (path.size() > ceiling.size() + 1 && path.starts_with(ceiling) &&
        path[ceiling.size()] == '/') {
      longest = std::max(longest, static_cast<ptrdiff_t>(ceiling.size()));
    }
  }
  return longest;
}

bool HoldsGit(const std::string& directory) {
  std::string git = directory;
  if (!git.ends_with('/')) git += '/';
  git += ".git";
  struct stat status {};
  return ::stat(git.c_str(), &status) == 0 &&
         (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode));
}

// The current directory, or nullopt.
std::optional<std::string> CurrentDirectory() {
  char* path = ::getcwd(nullptr, 0);
  if (path == nullptr) return std::nullopt;
  std::string directory(path);
  std::free(path);  // NOLINT(cppcoreguidelines-no-malloc)
  return directory;
}

// The work tree's file: where it is, and its name as seen from `current`.
struct TeamFile {
  std::string path;
  std::string shown;
};

std::optional<TeamFile> FindTeamFile(const std::string& current) {
  const char* ceilings = std::getenv("GIT_CEILING_DIRECTORIES");
  std::optional<std::string> top =
      FindWorkTreeTop(current, ceilings == nullptr ? "" : ceilings);
  if (!top) return std::nullopt;
  TeamFile file{.path = *top, .shown = {}};
  if (!file.path.ends_with('/')) file.path += '/';
  file.path += kFileName;
  // One "../" for each directory below the top.
  const std::string_view below = std::string_view(current).substr(
      top->ends_with('/') ? top->size() - 1 : top->size());
  for (char c : below) {
    if (c == '/') file.shown += "../";
  }
  file.shown += kFileName;
  return file;
}

Failure ReadFailure(const TeamFile& file, std::string_view reason) {
  return {file.shown + ": 错误: 无法读取: " + std::string(reason)};
}

// The file's contents, or nullopt when there is none, or why it cannot be
// read. O_NONBLOCK: a FIFO put there holds nothing up.
ConventionOrFailure ReadTeamFile(const TeamFile& file) {
  const int fd =
      ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    struct stat status {};
    if (error == ENOENT && ::lstat(file.path.c_str(), &status) != 0) {
      return DefaultConvention();
    }
    return ReadFailure(file, std::strerror(error));
  }
  struct stat status {};
  const bool stated = ::fstat(fd, &status) == 0;
  const int error = errno;
  if (!stated || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return ReadFailure(file, stated ? "不是普通文件" : std::strerror(error));
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return ReadFailure(file, std::strerror(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ParseConvention(text, file.shown);
}

// Writes all of `text` to `fd`; false, with errno set, when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> FindWorkTreeTop(std::string_view directory,
                                           std::string_view ceilings) {
  // As git walks up: the directory, then each parent down to "/", but for
  // the nearest ceiling and what is above it.
  const ptrdiff_t ceiling = LongestCeiling(directory, Ceilings(ceilings));
  std::string path(directory);
  while (true) {
    if (HoldsGit(path)) return path;
    ptrdiff_t end = static_cast<ptrdiff_t>(path.size());
    if (end <= 1) return std::nullopt;
    while (--end > ceiling && path[static_cast<size_t>(end)] != '/') {
    }
    if (end <= ceiling) return std::nullopt;
    path.resize(std::max<size_t>(static_cast<size_t>(end), 1));
  }
}

ConventionOrFailure LoadConvention() {
  std::optional<std::string> current = CurrentDirectory();
  std::optional<TeamFile> file;
  if (current) file = FindTeamFile(*current);
  if (!file) return DefaultConvention();
  return ReadTeamFile(*file);
}

int InitConventionFile(std::ostream& out, std::ostream& err) {
  std::optional<std::string> current = CurrentDirectory();
  std::optional<TeamFile> file;
  if (current) file = FindTeamFile(*current);
  if (!file) {
    WriteLine(err, std::string(kNoWorkTree));
    return 2;
  }
  const int fd =
      ::open(file->path.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    WriteLine(err, error == EEXIST
                       ? file->shown + " 已经存在，没有改动它"
                       : file->shown + ": 无法创建: " + std::strerror(error));
    return 1;
  }
  int error = WriteAll(fd, InitText()) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(file->path.c_str());
    WriteLine(err, file->shown + ": 无法写入: " + std::strerror(error));
    return 1;
  }
  WriteLine(out, file->shown);
  return 0;
}

}  // namespace gitcmt
