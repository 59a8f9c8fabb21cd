// SPDX-License-Identifier: MIT
// A changelog file updated in place: the sections the tool writes go in at
// the top, under the file's title, and what is already there is kept, so
// that a second run with nothing new gives the same bytes, and what people
// wrote by hand stays.
//
// Calling sequence:
//
//   std::vector<ReleaseHeading> headings = FindReleaseHeadings(old);
//   // the first heading whose tag is a release of the history: kept_from
//   std::string text = MergeChangelog(old, sections, kept_from);
//
// Nothing here fails or touches a file.
#ifndef RELEASE_CHANGELOG_FILE_H_
#define RELEASE_CHANGELOG_FILE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gitcmt {

/// The title line of a new changelog, without its line feed.
inline constexpr std::string_view kChangelogTitle = "# 更新日志";

/// A release heading as the tool writes it, found in a changelog.
struct ReleaseHeading {
  size_t offset = 0;  ///< where its line starts in the text
  std::string tag;    ///< the tag it names
};

/// Returns the release headings of `text` in order: the lines
/// "## [TAG](LINK) (DATE)" and "## TAG (DATE)", where DATE is
/// YYYY-MM-DD and TAG holds no space, "[" or "]".
[[nodiscard]] std::vector<ReleaseHeading> FindReleaseHeadings(
    std::string_view text);

/// Returns the changelog with `sections` (the tool's sections, newest first,
/// each ending in a line feed and separated by a blank line; may be empty)
/// in it:
/// - no `old` file: the title line, a blank line and the sections (just the
///   title line when there are none);
/// - `kept_from` given (the offset of the first heading that names a
///   release of the history): everything from there on is kept byte for
///   byte; above it, the title line (the first line starting with "# ")
///   and any text between it and the first "## " line are kept, and the
///   rest above `kept_from` (the sections written last time for what was
///   not released then) is replaced by `sections` and a blank line;
/// - otherwise (a changelog of the tool's that has none of the tool's
///   release headings, e.g. one written by hand, or one of a history with no
///   release yet): its "## 未发布" section, when it has one (from that line
///   to the next "## " line), goes; the sections go in above the first
///   "## " line (below the title and any text under it), or, without one,
///   under the title line, or at the top when there is none, followed by a
///   blank line and the rest of the old text.
/// With no `sections`, nothing is added and, in the second case, only the
/// replaced part goes. A file that ends without a line feed keeps it so.
/// The title is only a "# " line above the first "## " one. An empty or
/// blank `old` is a new file. In the third case the blank lines under the
/// title give way to the one after the sections; in the second, a blank line
/// goes between the kept text above and the sections when it ends without
/// one. `sections` not ending in a line feed get one.
[[nodiscard]] std::string MergeChangelog(std::optional<std::string_view> old,
                                         std::string_view sections,
                                         std::optional<size_t> kept_from);

}  // namespace gitcmt

#endif  // RELEASE_CHANGELOG_FILE_H_
