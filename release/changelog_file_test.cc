// SPDX-License-Identifier: MIT
#include "release/changelog_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gitcmt {
namespace {

// Sections as the renderer writes them.
const std::string kUnreleased =
    "## 未发布\n"
    "\n"
    "### 新的功能\n"
    "\n"
    "- **ui:** add list (abc1234)\n";
// The linked form of a release heading, with a comparison link and a date, as ReleaseTitle writes
// it.
const std::string kRelease =
    "## [v1.4.0](https://github.com/o/r/compare/v1.3.0...v1.4.0) "
    "(2026-12-15)\n"
    "\n"
    "### 修补错误\n"
    "\n"
    "- **core:** fix crash "
    "([abc1234](https://github.com/o/r/commit/abc1234def))\n";
// Two sections joined by one blank line, as Write separates them: unreleased first, then the
// release.
const std::string kBoth = kUnreleased + "\n" + kRelease;

// What an earlier run left.
const std::string kOldRelease =
    "## [v1.3.0](https://github.com/o/r/compare/v1.2.0...v1.3.0) "
    "(2026-11-01)\n"
    "\n"
    "### 新的功能\n"
    "\n"
    "- **cli:** add flag (1111111)\n";
// The unreleased section an earlier run left, which later runs must replace and never repeat.
const std::string kOldUnreleased =
    "## 未发布\n"
    "\n"
    "### 修补错误\n"
    "\n"
    "- **core:** fix leak (2222222)\n";
// A heading such as "## [1.0.0] - 2020-01-01" has no " (DATE)" suffix, so FindReleaseHeadings
// ignores it and such a file has no kept_from.
const std::string kHandWritten =
    "# Changelog\n"
    "\n"
    "All notable changes to this project are documented here.\n"
    "\n"
    "## [1.0.0] - 2020-01-01\n"
    "\n"
    "### Added\n"
    "\n"
    "- First release.\n";

// The headings are turned into offset and tag pairs so a whole result can be compared with
// EXPECT_EQ.
std::vector<std::pair<size_t, std::string>> Found(const std::string& text) {
  std::vector<std::pair<size_t, std::string>> found;
  for (const ReleaseHeading& h : FindReleaseHeadings(text)) {
    found.emplace_back(h.offset, h.tag);
  }
  return found;
}

// In "offsets in a file", sizeof of the title literal counts its NUL, so "- 1" gives its byte
// length. Each heading sits after the preceding sections plus one blank line.
TEST(FindReleaseHeadings, TakesOnlyTheToolsHeadings) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::pair<size_t, std::string>> want;
  } cases[] = {
      {"linked",
       "## [v1.4.0](https://github.com/o/r/compare/a...b) (2026-12-15)",
       {{0, "v1.4.0"}}},
      {"plain", "## v1.4.0 (2026-12-15)\n", {{0, "v1.4.0"}}},
      {"pre-release and build",
       "## 2.0.0-rc.1+b.5 (2026-01-31)\n",
       {{0, "2.0.0-rc.1+b.5"}}},
      {"carriage return", "## v1.4.0 (2026-12-15)\r\n", {{0, "v1.4.0"}}},
      {"offsets in a file",
       "# 更新日志\n\n" + kUnreleased + "\n" + kRelease + "\n" + kOldRelease,
       {{sizeof("# 更新日志\n\n") - 1 + kUnreleased.size() + 1, "v1.4.0"},
        {sizeof("# 更新日志\n\n") - 1 + kBoth.size() + 1, "v1.3.0"}}},
      {"unreleased", "## 未发布\n", {}},
      {"keep-a-changelog", "## [1.0.0] - 2020-01-01\n", {}},
      {"keep-a-changelog unreleased", "## [Unreleased]\n", {}},
      {"no date", "## v1.4.0\n", {}},
      {"date not in parentheses", "## v1.4.0 2026-12-15\n", {}},
      {"short date", "## v1.4.0 (2026-1-15)\n", {}},
      {"date not of digits", "## v1.4.0 (2026-XII-15)\n", {}},
      {"text after the date", "## v1.4.0 (2026-12-15) yanked\n", {}},
      {"space in the tag", "## v1 4 (2026-12-15)\n", {}},
      {"two spaces", "##  v1.4.0 (2026-12-15)\n", {}},
      {"brackets without a link", "## [v1.4.0] (2026-12-15)\n", {}},
      {"empty link", "## [v1.4.0]() (2026-12-15)\n", {}},
      {"space in the link", "## [v1.4.0](a b) (2026-12-15)\n", {}},
      {"bracket in the tag", "## v1]4 (2026-12-15)\n", {}},
      {"no tag", "##  (2026-12-15)\n", {}},
      {"level three", "### v1.4.0 (2026-12-15)\n", {}},
      {"level one", "# v1.4.0 (2026-12-15)\n", {}},
      {"not at the line start", "x ## v1.4.0 (2026-12-15)\n", {}},
  };
  // SCOPED_TRACE puts the case name in any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Found(c.text), c.want);
  }
}

// The cases cover a new or empty file, a file with a kept release heading, and a file with none.
TEST(MergeChangelog, Layout) {
  const std::string title = std::string(kChangelogTitle) + "\n";
  // A file written by the tool with its unreleased section, a linked release and a plain release
  // heading. The plain heading checks that everything below the kept heading survives.
  const std::string tool_file = title + "\n" + kOldUnreleased + "\n" +
                                kOldRelease + "\n" + "## v1.2.0 (2026-10-01)\n";
  // For the kept-heading cases, the kept part starts at the v1.3.0 heading.
  const std::string old_heading = "## [v1.3.0]";
  struct Case {
    std::string name;
    std::optional<std::string> old;
    std::string sections;
    std::string kept_at;  // the kept part starts here; empty: none is kept
    std::string want;
  } cases[] = {
      {"new file", std::nullopt, kBoth, "", title + "\n" + kBoth},
      {"new file without sections", std::nullopt, "", "", title},
      {"empty file", "", kRelease, "", title + "\n" + kRelease},
      {"blank file", "\n \n", "", "", title},
      {"sections without a final line feed", std::nullopt, "## 未发布", "",
       title + "\n## 未发布\n"},

      {"last unreleased section replaced", tool_file, kRelease, old_heading,
       title + "\n" + kRelease + "\n" + kOldRelease +
           "\n## v1.2.0 (2026-10-01)\n"},
      {"last unreleased section dropped", tool_file, "", old_heading,
       title + "\n" + kOldRelease + "\n## v1.2.0 (2026-10-01)\n"},
      {"intro under the title kept",
       title + "\nSee the README.\n\n" + kOldUnreleased + "\n" + kOldRelease,
       kUnreleased, old_heading,
       title + "\nSee the README.\n\n" + kUnreleased + "\n" + kOldRelease},
      {"text above the title kept",
       "<!-- generated -->\n" + title + "\n" + kOldRelease, kRelease,
       old_heading,
       "<!-- generated -->\n" + title + "\n" + kRelease + "\n" + kOldRelease},
      {"a blank line after the title", title + kOldRelease, kRelease,
       old_heading, title + "\n" + kRelease + "\n" + kOldRelease},
      {"no title", kOldUnreleased + "\n" + kOldRelease, kRelease, old_heading,
       kRelease + "\n" + kOldRelease},
      {"kept part ends without a line feed",
       title + "\n## v1.0.0 (2026-01-01)\n\n- a change", kRelease, "## v1.0.0",
       title + "\n" + kRelease + "\n## v1.0.0 (2026-01-01)\n\n- a change"},

      {"hand-written", kHandWritten, kBoth, "",
       "# Changelog\n\n"
       "All notable changes to this project are documented here.\n\n" +
           kBoth +
           "\n## [1.0.0] - 2020-01-01\n\n### Added\n\n- First release.\n"},
      {"hand-written, with an unreleased section of the tool's",
       "# Changelog\n\n" + kOldUnreleased + "\n## [1.0.0] - 2020-01-01\n",
       kBoth, "", "# Changelog\n\n" + kBoth + "\n## [1.0.0] - 2020-01-01\n"},
      {"hand-written without sections", kHandWritten, "", "", kHandWritten},
      {"hand-written without a title",
       "## [1.0.0] - 2020-01-01\n- First release.", kRelease, "",
       kRelease + "\n## [1.0.0] - 2020-01-01\n- First release."},
      {"title alone without a line feed", "# Changelog", kRelease, "",
       "# Changelog\n\n" + kRelease},
      {"a \"# \" line below a section is no title",
       "## Notes\n\n```sh\n# build\n```\n", kRelease, "",
       kRelease + "\n## Notes\n\n```sh\n# build\n```\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string_view> old;
    std::optional<size_t> kept_from;
    if (c.old) old = *c.old;
    if (!c.kept_at.empty()) {
      // kept_from is where `kept_at` first occurs in the old text. ASSERT_NE stops the case if it
      // is absent, so no wrong offset reaches MergeChangelog.
      kept_from = c.old->find(c.kept_at);
      ASSERT_NE(*kept_from, std::string::npos);
    }
    EXPECT_EQ(MergeChangelog(old, c.sections, kept_from), c.want);
  }
}

// A second run finds the first heading the first run left and writes again
// only what is still unreleased; when nothing is new, the file keeps its
// bytes.
TEST(MergeChangelog, SecondRunKeepsTheFile) {
  // Every old file is tried with every set of sections: none, one release, and unreleased plus
  // release.
  const std::string title = std::string(kChangelogTitle) + "\n";
  const std::optional<std::string> olds[] = {
      std::nullopt,
      title + "\n" + kOldRelease + "\n## v1.2.0 (2026-10-01)\n",
      title + "\n" + kOldUnreleased + "\n" + kOldRelease,
      kHandWritten,
      kHandWritten + "\n" + kOldRelease,
      kOldRelease,
      "Written by hand, with no title.\n",
      title + "\nSee the README for the tags.\n\n" + kOldUnreleased + "\n" +
          kOldRelease,
      title + "\n## v1.3.0 (2026-11-01)\n\n- a change",
  };
  const std::string section_sets[] = {"", kRelease, kBoth};
  for (const std::optional<std::string>& old : olds) {
    for (const std::string& sections : section_sets) {
      SCOPED_TRACE("old:\n" + old.value_or("(none)") + "\nsections:\n" +
                   sections);
      std::optional<std::string_view> old_view;
      std::optional<size_t> kept_from;
      if (old) {
        old_view = *old;
        // kept_from is the first release heading, as the header's calling sequence takes it.
        const std::vector<ReleaseHeading> headings = FindReleaseHeadings(*old);
        if (!headings.empty()) kept_from = headings.front().offset;
      }
      const std::string first = MergeChangelog(old_view, sections, kept_from);
      // The sections must appear in the result verbatim.
      EXPECT_NE(first.find(sections), std::string::npos);
      if (kept_from) {
        // Everything from the kept heading on must end the result byte for byte.
        EXPECT_TRUE(first.ends_with(old->substr(*kept_from)));
      }

      const std::vector<ReleaseHeading> headings = FindReleaseHeadings(first);
      std::optional<size_t> first_heading;
      if (!headings.empty()) first_heading = headings.front().offset;
      // This is the part of `sections` above the v1.4.0 heading. It is kUnreleased plus its blank
      // line for kBoth, and empty for kRelease (found at 0) or for "" (npos takes the whole empty
      // string).
      const std::string unreleased =
          sections.substr(0, sections.find("## [v1.4.0]"));
      // This drops the trailing blank line that separated it from the release, leaving kUnreleased
      // as the renderer would write it alone.
      const std::string still_new =
          unreleased.empty() ? "" : unreleased.substr(0, unreleased.size() - 1);
      // Writing again only the still-unreleased section above the first heading of `first` must
      // give `first` unchanged.
      EXPECT_EQ(MergeChangelog(first, still_new, first_heading), first);
    }
  }
}

// Before the first release no heading is kept from: the unreleased section
// written last time is found by its heading and written anew, never twice.
TEST(MergeChangelog, UnreleasedSectionOfAHistoryWithNoReleaseIsReplaced) {
  const std::string unreleased =
      "## 未发布\n\n### 新的功能\n\n- **a:** b (1234567)\n";
  // This is the same section with one entry more, as a later run before any release would write
  // it.
  const std::string more = unreleased + "- **c:** d (89abcde)\n";
  const std::optional<std::string> olds[] = {std::nullopt, kHandWritten};
  for (const std::optional<std::string>& old : olds) {
    SCOPED_TRACE(old.value_or("(none)"));
    std::optional<std::string_view> view;
    if (old) view = *old;
    // With no release there is never a kept_from; the old unreleased section must be found by its
    // heading.
    const std::string first = MergeChangelog(view, unreleased, std::nullopt);
    // Merging the same section again must leave the bytes unchanged.
    EXPECT_EQ(MergeChangelog(first, unreleased, std::nullopt), first);
    const std::string second = MergeChangelog(first, more, std::nullopt);
    // A second run's bigger section must replace the first one. The result must equal writing it
    // once into the original file, so no duplicate section appears.
    EXPECT_EQ(second, MergeChangelog(view, more, std::nullopt));
  }
}

}  // namespace
}  // namespace gitcmt
