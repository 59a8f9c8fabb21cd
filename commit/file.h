// SPDX-License-Identifier: MIT
// The files of the git hand-off: the private temporary message file, and a
// file replaced as a whole or not at all.
//
// Failures are returned as `Failure` values whose text names the operation,
// the path (quoted) and the system's reason (see system_failure.h), taken
// from errno before anything is cleaned up.
#ifndef COMMIT_FILE_H_
#define COMMIT_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace gitcmt {

/// Draws the random number of a temporary file name.
using RandomSource = std::function<uint32_t()>;

/// A random source backed by the system's generator.
uint32_t SystemRandom();

/// The directory for temporary files: $TMPDIR, or "/tmp" when it is unset or
/// empty.
[[nodiscard]] std::string TempDirectory();

/// Owns one temporary file from its creation to its removal or its move
/// into place. Removing closes the descriptor, then unlinks the path, once;
/// the destructor removes a file that is still there. While the file exists,
/// the handler of `SignalScope` (signals.h) knows its path and removes it if
/// a signal ends the tool.
class TempFile {
 public:
  static constexpr int kMaxTries = 10000;
  static constexpr std::string_view kPrefix = "git_commit_";

  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Remove(); }

  /// Creates a new file named `prefix` and a number from `random` in `dir`,
  /// exclusively, for reading and writing, with mode 0600 whatever the umask.
  /// A name that is taken brings a new number, up to `kMaxTries` names; any
  /// other error ends the attempt at once. Fails with "open" and the path,
  /// or "createtemp" and the directory and prefix followed by "*" when every
  /// name was taken. A file made to take the place of another gives that
  /// one's name as `shown`: every failure of this object names it instead of
  /// the temporary file, whose name means nothing to the user.
  [[nodiscard]] std::optional<Failure> Create(std::string_view dir,
                                              const RandomSource& random,
                                              std::string_view prefix = kPrefix,
                                              std::string_view shown = {});

  /// Writes all of `data`, retrying short and interrupted writes. Fails with
  /// "write" and the path; the file then holds at most part of `data`.
  [[nodiscard]] std::optional<Failure> Write(std::string_view data);

  /// Puts what was written on the disk (fsync), then renames the file to
  /// `target`, which it replaces in one step, and no longer owns it. Fails
  /// with "fsync" or "rename" and the path; the file is then removed and
  /// `target` is as it was.
  [[nodiscard]] std::optional<Failure> MoveTo(const std::string& target);

  /// Gives the file the permission bits `mode`. Fails with "chmod" and the
  /// path.
  [[nodiscard]] std::optional<Failure> SetMode(unsigned mode);

  /// Closes and removes the file, if there is one; errors are ignored.
  void Remove();

  const std::string& path() const { return path_; }
  bool exists() const { return fd_ >= 0; }

 private:
  // The name failures give: `shown`, or the path.
  const std::string& Shown() const { return shown_.empty() ? path_ : shown_; }

  std::string path_;
  std::string shown_;
  int fd_ = -1;
  bool guarded_ = false;
};

/// Replaces the file `path` by one holding exactly `data`, with the
/// permission bits `mode`:
/// a new file beside it (its name, ".", a number from `random`) is written
/// whole, put on the disk and renamed over `path`, so that `path` holds
/// either its old content or all of `data`, whatever happens meanwhile (a
/// full disk, a crash). On failure nothing new is left behind, and the
/// failure names `path`, never the file beside it.
[[nodiscard]] std::optional<Failure> ReplaceFile(
    std::string_view path, std::string_view data,
    const RandomSource& random = SystemRandom, unsigned mode = 0600);

/// Returns the whole content of the file `path`, or no value when it does
/// not exist or cannot be read.
[[nodiscard]] std::optional<std::string> ReadFile(const std::string& path);

/// Removes the file `path`; a missing file and other errors are ignored.
void RemoveFile(const std::string& path);

}  // namespace gitcmt

#endif  // COMMIT_FILE_H_
