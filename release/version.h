// SPDX-License-Identifier: MIT
// Version tags: tag names that are Semantic Versioning 2.0 versions, with or
// without a leading "v" ("v1.2.3", "1.2.3", "v2.0.0+build.5",
// "v2.0.0-rc.1"), their order of precedence, and the next version that a set
// of changes calls for.
//
// Calling sequence:
//
//   std::optional<Version> v = ParseVersionTag("v0.10.0");
//   if (v && v->Stable()) ...            // a release
//   ComparePrecedence(*v, *w) < 0        // v0.9.0 before v0.10.0
//   NextVersion(*v, Bump::kMinor).Name() // "v0.11.0"
//
// Nothing here fails: a name that is not a version gives no value.
#ifndef RELEASE_VERSION_H_
#define RELEASE_VERSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convention/rules.h"

namespace gitcmt {

/// A version, as a tag names it.
struct Version {
  std::string prefix;  ///< "v" or empty, as the tag was written
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string prerelease;  ///< after "-", without it; empty for a release
  std::string build;       ///< after "+", without it; ignored in precedence

  /// Whether this is a release: a version without a pre-release part.
  [[nodiscard]] bool Stable() const { return prerelease.empty(); }
  /// The tag name: prefix, "MAJOR.MINOR.PATCH", "-" and the pre-release
  /// part and "+" and the build part when present.
  [[nodiscard]] std::string Name() const;
};

/// Reads a tag name as a version: an optional "v", then three numbers
/// without leading zeros joined by dots, then optionally "-" and dot-joined
/// identifiers of [0-9A-Za-z-] (numeric ones without leading zeros), then
/// optionally "+" and dot-joined identifiers of [0-9A-Za-z-]. Anything else,
/// or a number too large for 64 bits, gives no value.
[[nodiscard]] std::optional<Version> ParseVersionTag(std::string_view name);

/// Reads `name` as a tag of a package whose tags start with `prefix`:
/// `prefix` and then a version as `ParseVersionTag` reads it, without "v"
/// unless `prefix` is empty ("create-vite@9.1.2"; "create-vite@v9.1.2" is
/// none). The version's `prefix` is the whole prefix of the tag.
[[nodiscard]] std::optional<Version> ParsePackageTag(std::string_view name,
                                                     std::string_view prefix);

/// Compares by Semantic Versioning precedence: the three numbers, then a
/// release above its pre-releases, then the pre-release identifiers one by
/// one (numeric ones as numbers and below alphanumeric ones, a shorter list
/// below a longer one it begins). The prefix and the build part do not
/// count. Returns a negative number, 0 or a positive number.
[[nodiscard]] int ComparePrecedence(const Version& a, const Version& b);

/// Returns the version after `base` for `bump` (which is not kNone), with
/// `base`'s prefix and without pre-release or build parts: kMajor raises the
/// major number, or the minor one while the major is 0; kMinor the minor;
/// kPatch the patch; the numbers after the raised one become 0.
[[nodiscard]] Version NextVersion(const Version& base, Bump bump);

/// Whether `id` can name pre-releases: one identifier of [0-9A-Za-z-] that
/// is not numeric ("rc", "beta", "0a").
[[nodiscard]] bool IsPreReleaseIdentifier(std::string_view id);

/// N when `tag` is the pre-release `ID.N` of `stable`'s version (its prefix
/// and numbers the same; the build part aside); otherwise no value.
[[nodiscard]] std::optional<uint64_t> PreReleaseNumber(const Version& stable,
                                                       std::string_view id,
                                                       const Version& tag);

/// `stable` with the pre-release part `ID.N`.
[[nodiscard]] Version WithPreRelease(Version stable, std::string_view id,
                                     uint64_t n);

}  // namespace gitcmt

#endif  // RELEASE_VERSION_H_
