// SPDX-License-Identifier: MIT
// The release modes in an independent workspace, where each package has its
// own version, its own tags (its tag prefix and the version:
// "create-vite@9.1.2") and its own PATH/CHANGELOG.md, and is released from
// the commits that change a file of it (a file belongs to the package with
// the longest path holding it). One `git log --name-only` lists every
// commit with its paths; they are split over the packages in memory, so
// that git runs once, not once a package. One package alone is listed as
// run.h lists it, with git's own path filter beside the listing.
//
// Exit statuses as in run.h.
#ifndef RELEASE_PACKAGES_H_
#define RELEASE_PACKAGES_H_

#include <optional>
#include <ostream>
#include <string_view>

#include "convention/rules.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// `-next-version` in an independent workspace: the next tag of each
/// released package that has something to release (of `only` alone, when
/// given), one a line, in the packages' order; with `pre`, that of its next
/// pre-release. Status 1 when none has.
[[nodiscard]] int PrintPackageVersions(std::optional<std::string_view> pre,
                                       const Workspace& workspace,
                                       const Package* only,
                                       const Convention& convention,
                                       std::ostream& out, std::ostream& err);

/// `-bump` in an independent workspace: releases every released package
/// that has something to release (`only` alone, when given) in one commit
/// of their CHANGELOG.md files and package files, "chore(release): TAG" for
/// one package named by -package, else "chore(release): 发布 N 个包" with
/// one tag a line as its body, then tags it with one annotated tag per
/// package (signed when `sign`), whose message is that package's section.
/// All or nothing: a tag that exists, a file with changes not committed or
/// a package file that does not parse stops it before anything changes, and
/// a refused commit puts every file back.
[[nodiscard]] int BumpPackages(bool sign, std::optional<std::string_view> pre,
                               const Workspace& workspace, const Package* only,
                               const Convention& convention, std::ostream& out,
                               std::ostream& err);

/// The package of `workspace` that `tag` is a version tag of: the one with
/// the longest tag prefix that `tag` starts with, followed by a version.
/// nullptr for none.
[[nodiscard]] const Package* PackageOfTag(const Workspace& workspace,
                                          std::string_view tag);

}  // namespace gitcmt

#endif  // RELEASE_PACKAGES_H_
