// SPDX-License-Identifier: MIT
// The release modes as the command line runs them: `-changelog FILE`,
// `-next-version`, `-bump` and `-notes TAG`. git is asked for the tags, the
// remote and one streamed `git log` of the commits that matter; the rest is
// release.h.
//
// How much is listed: `-changelog -` lists the whole history; `-changelog
// FILE` and `-bump` list what the newest release named in the file does not
// reach (all of it for a new file); `-next-version` lists what no version
// tag reaches, and lists more only when a tag that HEAD cannot reach hid
// some of it; `-notes TAG` what the release below TAG does not reach.
//
// Exit statuses: 0 done; 1 nothing to release, for -bump a refusal (the
// tag exists, HEAD carries a version tag already, CHANGELOG.md or a version
// file has changes not committed, git refused the commit or the tag), for
// -notes a name that is no version tag HEAD reaches; 2 when the history
// could not be read, a version file does not parse, the file not written,
// or the listing reached the boundary of a shallow clone (then nothing is
// written). Diagnostics go to the error stream; the changelog of
// `-changelog -`, the notes, the version and git's output to the output
// stream.
#ifndef RELEASE_RUN_H_
#define RELEASE_RUN_H_

#include <optional>
#include <ostream>
#include <string_view>

#include "convention/rules.h"
#include "release/steps.h"
#include "workspace/workspace.h"

namespace gitcmt {

/// `-changelog FILE`: writes the changelog to `out` for "-", or updates the
/// file `path` in place.
/// With `releasing.package`, the changelog of that package alone: its tags'
/// releases, and the commits that change its files.
[[nodiscard]] int WriteChangelog(std::string_view path,
                                 const Convention& convention,
                                 std::ostream& out, std::ostream& err,
                                 const Releasing& releasing = {});

/// `-next-version`: prints the next version's tag name; with `pre` (`-pre
/// rc`), that of its next pre-release ("v1.4.0-rc.2").
[[nodiscard]] int PrintNextVersion(std::optional<std::string_view> pre,
                                   const Convention& convention,
                                   std::ostream& out, std::ostream& err);

/// `-bump`: updates CHANGELOG.md at the top of the work tree, and the
/// version files there (release/version_files.h), commits them alone as
/// "chore(release): TAG" (signed when `sign`), and tags that commit with an
/// annotated tag (signed when `sign`) whose message is the release's
/// section. With `pre`, the release is the next pre-release. In a
/// workspace whose packages share one version (not `independent()`), the
/// new version goes into each released package's package.json or
/// Cargo.toml too, in the same commit; those files must have no
/// uncommitted changes either.
[[nodiscard]] int BumpRelease(bool sign, std::optional<std::string_view> pre,
                              const Convention& convention,
                              const Workspace& workspace, std::ostream& out,
                              std::ostream& err);

/// `-notes TAG`: writes the body of the changelog section of `tag`, a
/// version tag that HEAD reaches, to `out`.
/// With `releasing.package`, `tag` is one of that package's.
[[nodiscard]] int WriteNotes(std::string_view tag, const Convention& convention,
                             std::ostream& out, std::ostream& err,
                             const Releasing& releasing = {});

}  // namespace gitcmt

#endif  // RELEASE_RUN_H_
