// SPDX-License-Identifier: MIT
// The files that carry a project's version beside its tags, as their tools
// read them, and the new version written into them in place:
//
//   package.json       the top-level "version"
//   package-lock.json  the top-level "version" and packages[""].version
//   Cargo.toml         [package] version, or [workspace.package] version
//   Cargo.lock         the version of the [[package]] named as the crate
//   pyproject.toml     [project] version, or [tool.poetry] version
//
// They are read with parsers that tell where each value stands in the text
// (RapidJSON's in-situ reader for JSON, toml++'s source positions for
// TOML), never by searching the text, so that a "version" of a dependency
// or of a nested table is never taken for the project's. Only the bytes of
// the version values change: everything else stays byte for byte.
//
// Calling sequence:
//
//   VersionSpotsOrFailure read = FindVersionSpots(kind, text);
//   if (const Failure* failure = std::get_if<Failure>(&read)) ...
//   const VersionSpots& spots = std::get<VersionSpots>(read);
//   if (spots.state == VersionSpots::State::kFound)
//     text = WriteVersion(text, spots, "1.4.0");
//
// Nothing here touches a file.
#ifndef RELEASE_VERSION_FILES_H_
#define RELEASE_VERSION_FILES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// A kind of version file, named as it is at the top of the work tree.
enum class VersionFileKind {
  kPackageJson,
  kPackageLock,
  kCargoToml,
  kCargoLock,
  kPyproject,
};

/// Every kind, in the order the files are named and written.
inline constexpr VersionFileKind kVersionFileKinds[] = {
    VersionFileKind::kPackageJson, VersionFileKind::kPackageLock,
    VersionFileKind::kCargoToml, VersionFileKind::kCargoLock,
    VersionFileKind::kPyproject};

/// "package.json", "package-lock.json", "Cargo.toml", "Cargo.lock" or
/// "pyproject.toml".
[[nodiscard]] std::string_view FileName(VersionFileKind kind);

/// Whether `kind` is a lock file, written only along with the file it
/// locks (package.json, Cargo.toml) and only when git tracks it.
[[nodiscard]] bool IsLockFile(VersionFileKind kind);

/// Where a file's version values stand.
struct VersionSpot {
  size_t begin = 0;  ///< the first byte of the value, inside its quotes
  size_t end = 0;    ///< one past its last byte, before the closing quote
};

/// What reading a version file found.
struct VersionSpots {
  enum class State {
    kFound,      ///< `spots` holds each value to write, in text order
    kMissing,    ///< the file holds no version where its tool looks
    kElsewhere,  ///< its version comes from elsewhere: version.workspace =
                 ///< true, or "version" in pyproject's [project] dynamic
  } state = State::kMissing;
  std::vector<VersionSpot> spots;
  /// Cargo.toml: the crate's name, [package] name (empty without one).
  std::string crate;
};

using VersionSpotsOrFailure = std::variant<VersionSpots, Failure>;

/// Reads `text` as a file of `kind`; for Cargo.lock, `crate` names the
/// package whose version is wanted. A text that does not parse gives
/// "NAME:LINE:COL: 错误: 不是有效的 JSON：…" (or TOML), NAME being
/// `FileName(kind)`, LINE and COL counted from 1, COL in characters.
[[nodiscard]] VersionSpotsOrFailure FindVersionSpots(
    VersionFileKind kind, std::string_view text, std::string_view crate = {});

/// Returns `text` with the bytes of each of `spots` (found in it, in text
/// order) replaced by `version`.
[[nodiscard]] std::string WriteVersion(std::string_view text,
                                       std::span<const VersionSpot> spots,
                                       std::string_view version);

}  // namespace gitcmt

#endif  // RELEASE_VERSION_FILES_H_
