// SPDX-License-Identifier: MIT
#include "commit/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "commit/signals.h"
#include "commit/system_failure.h"

namespace gitcmt {
namespace {

// Puts the directory entries of `dir` on the disk, so that a rename in it
// survives a crash; errors are ignored, as some file systems refuse it.
void SyncDirectory(const std::string& dir) {
  // Opening with O_DIRECTORY fails on anything but a directory, and then the sync is skipped.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// Matches the RandomSource signature, so it can serve as the default of ReplaceFile.
uint32_t SystemRandom() { return arc4random(); }

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // An empty value counts as unset; otherwise Create would put the file at the root, as
  // "/git_commit_42".
  if (dir == nullptr || *dir == '\0') return "/tmp";
  return dir;
}

std::optional<Failure> TempFile::Create(std::string_view dir,
                                        const RandomSource& random,
                                        std::string_view prefix,
                                        std::string_view shown) {
  // Any file this object still owns is removed first, so one object owns at most one file.
  Remove();
  shown_ = shown;
  std::string stem(dir);
  // "d" and "d/" both give "d/" before the prefix; an empty `dir` gives "/".
  if (stem.empty() || stem.back() != '/') stem += '/';
  stem += prefix;
  for (int i = 0; i < kMaxTries; ++i) {
    std::string path = stem + std::to_string(random());
    // Blocked from the open until the file is guarded, so a signal cannot end the tool while a new
    // file is known to no handler.
    BlockedSignals blocked;
    // O_EXCL makes a taken name fail with EEXIST instead of opening a file someone else put there.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return SystemFailure("open", shown_.empty() ? path : shown_, errno);
    }
    path_ = std::move(path);
    fd_ = fd;
    // Keeping GuardFile's result means Remove and MoveTo call UnguardFile only for a file that was
    // guarded.
    guarded_ = GuardFile(path_);
    // The umask may have taken bits that git, running as us, needs.
    if (fchmod(fd_, 0600) != 0) {
      Failure failure = SystemFailure("chmod", Shown(), errno);
      // Removing here closes and unlinks the new file, so a failed Create leaves nothing behind.
      Remove();
      return failure;
    }
    return std::nullopt;
  }
  // Reached only when all kMaxTries names existed; the stem with "*" stands for every name tried.
  return SystemFailure("createtemp", shown_.empty() ? stem + "*" : shown_,
                       EEXIST);
}

std::optional<Failure> TempFile::Write(std::string_view data) {
  // Each request is capped at 1 GiB, well below the largest count write can report.
  constexpr size_t kMaxChunk = size_t{1} << 30;
  while (!data.empty()) {
    ssize_t n = write(fd_, data.data(), std::min(data.size(), kMaxChunk));
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of nothing sets no errno, so EIO is given as the reason.
      return SystemFailure("write", Shown(), n < 0 ? errno : EIO);
    }
  }
  return std::nullopt;
}

std::optional<Failure> TempFile::MoveTo(const std::string& target) {
  // The data is on the disk before the rename, so after a crash `target` holds either its old
  // content or all of the new.
  if (fsync(fd_) != 0) {
    Failure failure = SystemFailure("fsync", Shown(), errno);
    Remove();
    return failure;
  }
  {
    // Blocked across the rename and the unguarding, so a handler never unlinks the path after the
    // file has taken the place of `target`.
    BlockedSignals blocked;
    if (rename(path_.c_str(), target.c_str()) != 0) {
      Failure failure = SystemFailure("rename", Shown(), errno);
      Remove();
      return failure;
    }
    if (guarded_) UnguardFile();
    guarded_ = false;
    close(fd_);
    fd_ = -1;
  }
  size_t slash = target.rfind('/');
  // "a/b/KEPT" syncs "a/b/"; a bare "KEPT" syncs "."; done after the rename so the new entry is
  // what reaches the disk.
  SyncDirectory(slash == std::string::npos ? "." : target.substr(0, slash + 1));
  // With `fd_` at -1, the destructor's Remove does nothing, and path() is empty.
  path_.clear();
  return std::nullopt;
}

std::optional<Failure> TempFile::SetMode(unsigned mode) {
  if (fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    return SystemFailure("chmod", Shown(), errno);
  }
  return std::nullopt;
}

void TempFile::Remove() {
  // Returns at once when nothing is owned, so a second call, or the destructor after MoveTo, does
  // nothing.
  if (fd_ < 0) return;
  BlockedSignals blocked;
  if (guarded_) UnguardFile();
  guarded_ = false;
  close(fd_);
  unlink(path_.c_str());
  fd_ = -1;
}

std::optional<Failure> ReplaceFile(std::string_view path, std::string_view data,
                                   const RandomSource& random, unsigned mode) {
  size_t slash = path.rfind('/');
  // "a/b/KEPT" gives the directory "a/b/" and the prefix "KEPT.", so the new file "a/b/KEPT.<n>"
  // sits in the same directory as `path`.
  std::string dir = slash == std::string_view::npos
                        ? std::string(".")
                        : std::string(path.substr(0, slash + 1));
  std::string prefix(
      path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  prefix += '.';
  TempFile file;
  if (auto failure = file.Create(dir, random, prefix, path)) return failure;
  if (auto failure = file.Write(data)) return failure;
  // Create already set 0600, so only another mode needs a chmod.
  if (mode != 0600) {
    if (auto failure = file.SetMode(mode)) return failure;
  }
  // After a failed step, the destructor of `file` removes the new file.
  return file.MoveTo(std::string(path));
}

std::optional<std::string> ReadFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file and any other open error alike give no value.
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return data;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace gitcmt
