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
#include "base/text.h"
#include "commit/commit.h"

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

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether `directory` is itself a repository's directory, as a bare
// repository is: it has HEAD, objects/ and refs/. The .git of a work tree
// is not taken for one: the walk goes on to the work tree around it.
bool IsBareRepository(const std::string& directory) {
  if (directory.ends_with("/.git")) return false;
  const std::string base =
      directory.ends_with('/') ? directory : directory + '/';
  struct stat status {};
  return ::stat((base + "HEAD").c_str(), &status) == 0 &&
         S_ISREG(status.st_mode) && IsDirectory(base + "objects") &&
         IsDirectory(base + "refs");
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

// The team's file: where it is (in a work tree, or in the tree of HEAD in
// a bare repository), and its name as seen from the current directory.
struct TeamFile {
  std::string path;
  std::string shown;
  bool in_head = false;
};

constexpr std::string_view kHeadFile = "HEAD:.git-cmt.toml";
constexpr int kLingerMs = 50;

std::string WithSlash(std::string path) {
  if (!path.ends_with('/')) path += '/';
  return path;
}

// `path` made absolute against `current`, through its symbolic links when
// it exists.
std::string Absolute(const std::string& current, std::string_view path) {
  std::string absolute = path.starts_with('/')
                             ? std::string(path)
                             : WithSlash(current) + std::string(path);
  if (char* real = ::realpath(absolute.c_str(), nullptr)) {
    absolute = real;
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc)
  }
  return absolute;
}

// The file at the top `top`: named with one "../" for each directory that
// `current` lies below the top, or by its whole path when `current` lies
// outside it.
TeamFile AtTop(const std::string& top, const std::string& current) {
  TeamFile file{.path = WithSlash(top) + std::string(kFileName), .shown = {}};
  const std::string prefix = WithSlash(top);
  if (current != top && !WithSlash(current).starts_with(prefix)) {
    file.shown = file.path;
    return file;
  }
  const std::string_view below =
      current == top ? std::string_view()
                     : std::string_view(current).substr(prefix.size() - 1);
  for (char c : below) {
    if (c == '/') file.shown += "../";
  }
  file.shown += kFileName;
  return file;
}

TeamFile InHead() {
  return {.path = {}, .shown = std::string(kHeadFile), .in_head = true};
}

// The value of an environment variable; empty when it is not set.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : value;
}

// With GIT_DIR set and no GIT_WORK_TREE, the work tree is what git makes of
// it (core.worktree, or the current directory), or none in a bare
// repository: git tells which.
std::optional<TeamFile> AskGit(const std::string& current) {
  RunResult run = RunGit(
      {"rev-parse", "--is-bare-repository", "--show-toplevel"}, kLingerMs);
  if (run.failure || run.signal != 0) return std::nullopt;
  // In a bare repository git says "true", then fails to show a top on
  // standard error, which shares the pipe and may come first.
  std::vector<std::string_view> lines;
  ForEachLine(run.output, [&lines](std::string_view line, size_t) {
    lines.push_back(line);
  });
  if (std::find(lines.begin(), lines.end(), "true") != lines.end()) {
    return InHead();
  }
  if (run.status != 0 || lines.size() != 2 || lines[0] != "false" ||
      lines[1].empty()) {
    return std::nullopt;
  }
  return AtTop(std::string(lines[1]), current);
}

std::optional<TeamFile> FindTeamFile(const std::string& current) {
  if (std::string_view work_tree = Environment("GIT_WORK_TREE");
      !work_tree.empty()) {
    return AtTop(Absolute(current, work_tree), current);
  }
  if (!Environment("GIT_DIR").empty()) return AskGit(current);
  std::optional<Repository> repository =
      FindRepository(current, Environment("GIT_CEILING_DIRECTORIES"));
  if (!repository) return std::nullopt;
  if (repository->bare) return InHead();
  return AtTop(repository->top, current);
}

Failure ReadFailure(const TeamFile& file, std::string_view reason) {
  return {file.shown + ": 错误: 无法读取: " + std::string(reason)};
}

// "是悬空的符号链接（指向 TARGET）" when `path` is a symbolic link to
// nothing, or no value.
std::optional<std::string> DanglingLink(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
      ::stat(path.c_str(), &status) == 0 || errno != ENOENT) {
    return std::nullopt;
  }
  std::string target(PATH_MAX, '\0');
  const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return "是悬空的符号链接（指向 " + Quote(target) + "）";
}

// The file in the tree of HEAD, or the default convention when HEAD has
// none (or there is no HEAD yet).
ConventionOrFailure ReadHeadFile(const TeamFile& file) {
  RunResult run = RunGit({"cat-file", "blob", file.shown}, kLingerMs);
  if (run.failure) return ReadFailure(file, run.failure->text);
  if (run.signal != 0 || run.status != 0) return DefaultConvention();
  return ParseConvention(run.output, file.shown);
}

// The file's contents, or nullopt when there is none, or why it cannot be
// read. O_NONBLOCK: a FIFO put there holds nothing up.
ConventionOrFailure ReadTeamFile(const TeamFile& file) {
  if (file.in_head) return ReadHeadFile(file);
  const int fd =
      ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    struct stat status {};
    if (error == ENOENT && ::lstat(file.path.c_str(), &status) != 0) {
      return DefaultConvention();
    }
    if (std::optional<std::string> dangling = DanglingLink(file.path)) {
      return ReadFailure(file, *dangling);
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

std::optional<Repository> FindRepository(std::string_view directory,
                                         std::string_view ceilings) {
  // As git walks up: the directory, then each parent down to "/", but for
  // the nearest ceiling and what is above it.
  const ptrdiff_t ceiling = LongestCeiling(directory, Ceilings(ceilings));
  std::string path(directory);
  while (true) {
    if (HoldsGit(path)) return Repository{.top = path, .bare = false};
    if (IsBareRepository(path)) return Repository{.top = path, .bare = true};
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

std::optional<std::string> WorkTreeTop() {
  std::optional<std::string> current = CurrentDirectory();
  std::optional<TeamFile> file;
  if (current) file = FindTeamFile(*current);
  if (!file || file->in_head) return std::nullopt;
  std::string top = file->path.substr(0, file->path.size() - kFileName.size());
  if (top.size() > 1) top.pop_back();
  return top;
}

int InitConventionFile(std::ostream& out, std::ostream& err) {
  std::optional<std::string> current = CurrentDirectory();
  std::optional<TeamFile> file;
  if (current) file = FindTeamFile(*current);
  if (!file || file->in_head) {
    WriteLine(err, std::string(kNoWorkTree));
    return 2;
  }
  const int fd =
      ::open(file->path.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    std::optional<std::string> dangling;
    if (error == EEXIST) dangling = DanglingLink(file->path);
    WriteLine(err, dangling ? file->shown + " " + *dangling + "，没有改动它"
                   : error == EEXIST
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
