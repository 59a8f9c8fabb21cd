// SPDX-License-Identifier: MIT
// The release modes as the command line runs them: `-changelog FILE`,
// `-next-version` and `-bump`. git is asked for the tags, the remote and
// one streamed `git log` of the commits that matter; the rest is release.h.
//
// How much is listed: `-changelog -` lists the whole history; `-changelog
// FILE` and `-bump` list what the newest release named in the file does not
// reach (all of it for a new file); `-next-version` lists what no version
// tag reaches, and lists more only when a tag that HEAD cannot reach hid
// some of it.
//
// Exit statuses: 0 done; 1 nothing to release, or for -bump a refusal (the
// tag exists, HEAD carries a version tag already, CHANGELOG.md has changes
// not committed, git refused the commit or the tag); 2 when the history
// could not be read, the file not written, or the listing reached the
// boundary of a shallow clone (then nothing is written). Diagnostics go to the
// error stream; the changelog of `-changelog -`, the version and git's output
// to the output stream.
#ifndef RELEASE_RUN_H_
#define RELEASE_RUN_H_

#include <ostream>
#include <string_view>

#include "convention/rules.h"

namespace gitcmt {

/// `-changelog FILE`: writes the changelog to `out` for "-", or updates the
/// file `path` in place.
[[nodiscard]] int WriteChangelog(std::string_view path,
                                 const Convention& convention,
                                 std::ostream& out, std::ostream& err);

/// `-next-version`: prints the next version's tag name.
[[nodiscard]] int PrintNextVersion(const Convention& convention,
                                   std::ostream& out, std::ostream& err);

/// `-bump`: updates CHANGELOG.md at the top of the work tree, commits it
/// alone as "chore(release): TAG" (signed when `sign`), and tags that commit
/// with an annotated tag (signed when `sign`) whose message is the release's
/// section.
[[nodiscard]] int BumpRelease(bool sign, const Convention& convention,
                              std::ostream& out, std::ostream& err);

}  // namespace gitcmt

#endif  // RELEASE_RUN_H_
