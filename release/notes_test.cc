// SPDX-License-Identifier: MIT
#include "release/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

using Kind = CommitNote::Kind;

// Each row gives a message, its number of parents, and every field `ReadCommitNote` must fill
// under the default convention, plus what `Shows()` must answer.
TEST(ReadCommitNote, ReadsWhatTheChangelogShows) {
  struct Case {
    std::string message;
    // More than one parent makes the commit a merge. The second merge row shows that a conforming
    // header does not change that.
    size_t parents;
    Kind kind;
    std::string type;  // "" when none
    std::string scope;
    std::string subject;
    std::optional<std::string> breaking;
    std::vector<std::string> closes;
    // The expected `Shows()`. "docs" is read as a change with a type yet does not show, so the
    // default convention gives docs no section.
    bool shows;
  };
  const std::vector<Case> cases = {
      {"feat(ui): add list\n",
       1,
       Kind::kChange,
       "feat",
       "ui",
       "add list",
       std::nullopt,
       {},
       true},
      {"docs(readme): explain\n",
       1,
       Kind::kChange,
       "docs",
       "readme",
       "explain",
       std::nullopt,
       {},
       false},
      {"feat(排版)!: 支持竖排\n",
       1,
       Kind::kChange,
       "feat",
       "排版",
       "支持竖排",
       "支持竖排",
       {},
       true},
      // The dialogue's layout, with every answer.
      {"fix(core): crash\n\nbody text\n\nBREAKING CHANGE: the old flag is "
       "gone\n\nCloses fix #12, #13",
       1,
       Kind::kChange,
       "fix",
       "core",
       "crash",
       "the old flag is gone",
       {"12", "13"},
       true},
      // A note over several lines; footers in another case, an issue once.
      {"chore(db): x\n\nBREAKING-CHANGE: first\nsecond\n\nfixes #7\nResolves "
       "#7, #8\nCloses: not an issue line #9",
       1,
       Kind::kChange,
       "chore",
       "db",
       "x",
       "first\nsecond",
       {"7", "8"},
       true},
      // The token inside a paragraph is text, not a note.
      {"perf(a): b\n\nsee BREAKING CHANGE: nothing\n",
       1,
       Kind::kChange,
       "perf",
       "a",
       "b",
       std::nullopt,
       {},
       true},
      {"a scope that holds \"): \" stays whole",
       1,
       Kind::kNonConforming,
       "",
       "",
       "",
       std::nullopt,
       {},
       false},
      {"feat(a): b): c\n",
       1,
       Kind::kChange,
       "feat",
       "a",
       "b): c",
       std::nullopt,
       {},
       true},
      {"Merge branch 'x'\n",
       2,
       Kind::kLeftOut,
       "",
       "",
       "",
       std::nullopt,
       {},
       false},
      {"feat(a): a merge is left out whatever it says\n",
       2,
       Kind::kLeftOut,
       "",
       "",
       "",
       std::nullopt,
       {},
       false},
      {"fixup! feat(a): b\n",
       1,
       Kind::kLeftOut,
       "",
       "",
       "",
       std::nullopt,
       {},
       false},
      {"v1.2.0\n", 1, Kind::kLeftOut, "", "", "", std::nullopt, {}, false},
      {"update things\n",
       1,
       Kind::kNonConforming,
       "",
       "",
       "",
       std::nullopt,
       {},
       false},
  };
  for (const Case& c : cases) {
    // The trace puts each row's message into any failure, so one failing row among many can be
    // told apart.
    SCOPED_TRACE(c.message);
    const CommitNote note = ReadCommitNote(c.message, c.parents);
    EXPECT_EQ(note.kind, c.kind);
    // A nullptr type is compared as "", so "" in a row covers both notes without a type and types
    // the convention lacks.
    EXPECT_EQ(note.type == nullptr ? "" : std::string(note.type->Name), c.type);
    EXPECT_EQ(note.scope, c.scope);
    EXPECT_EQ(note.subject, c.subject);
    EXPECT_EQ(note.breaking, c.breaking);
    EXPECT_EQ(note.closes, c.closes);
    EXPECT_EQ(note.Shows(), c.shows);
  }
}

TEST(ReadCommitNote, ReadsRevertsAndFullWidthHeaders) {
  // A `git revert` message: the header is kept whole, and the id comes from the "This reverts
  // commit" line without its final period.
  const CommitNote revert = ReadCommitNote(
      "Revert \"feat(x): y\"\n\nThis reverts commit "
      "0123456789abcdef0123456789abcdef01234567.\n",
      1);
  EXPECT_EQ(revert.kind, Kind::kRevert);
  EXPECT_EQ(revert.revert_header, "Revert \"feat(x): y\"");
  EXPECT_EQ(revert.reverted, "0123456789abcdef0123456789abcdef01234567");
  EXPECT_TRUE(revert.Shows());

  // A revert header with a number after it and no body is still a revert, but it names no commit,
  // so `reverted` stays empty.
  const CommitNote hosted =
      ReadCommitNote("Revert \"fix: a (#4671)\" (#4677)\n", 1);
  EXPECT_EQ(hosted.kind, Kind::kRevert);
  EXPECT_EQ(hosted.reverted, "");

  // The full-width colon keeps this header out of the convention. `full_width` is true because the
  // same header with a half-width colon would conform.
  const CommitNote wide = ReadCommitNote("feat(排版)：支持竖排\n", 1);
  EXPECT_EQ(wide.kind, Kind::kNonConforming);
  EXPECT_TRUE(wide.full_width);
  // This header fails even when its punctuation is read as half-width, so `full_width` stays
  // false.
  EXPECT_FALSE(ReadCommitNote("feat no scope\n", 1).full_width);
}

// Every history in the general convention is read, whatever the team
// enforces: scope-less headers, types of any case and outside the eight,
// breaking changes of any type, and reverts written as a type.
TEST(ReadCommitNote, TheGeneralConvention) {
  struct Case {
    std::string message;
    Kind kind;
    std::string type;  // the convention's, "" when it has none
    std::string scope, subject;
    bool breaking;
    bool shows;
    // The release `CallsFor()` must answer for the row.
    Bump bump;
  };
  // The rows cover: a scope-less header, a capitalised type matched to "feat", "ci" (outside the
  // convention's types: no type, no section, no bump), a breaking change of an unknown type (shown
  // and major), a revert written as a type, an empty scope, and a version header that is left out.
  const Case cases[] = {
      {"feat: add list\n", Kind::kChange, "feat", "", "add list", false, true,
       Bump::kMinor},
      {"Feat(UI): add list\n", Kind::kChange, "feat", "UI", "add list", false,
       true, Bump::kMinor},
      {"fix: crash (#12)\n", Kind::kChange, "fix", "", "crash (#12)", false,
       true, Bump::kPatch},
      {"feat!: drop v1\n", Kind::kChange, "feat", "", "drop v1", true, true,
       Bump::kMajor},
      {"chore!: drop node 16\n", Kind::kChange, "chore", "", "drop node 16",
       true, true, Bump::kMajor},
      {"ci: cache\n", Kind::kChange, "", "", "cache", false, false,
       Bump::kNone},
      {"build(deps): bump x\n\nBREAKING-CHANGE: needs y\n", Kind::kChange, "",
       "deps", "bump x", true, true, Bump::kMajor},
      {"revert: feat(x): y\n\nThis reverts commit abc123.\n", Kind::kRevert, "",
       "", "", false, true, Bump::kPatch},
      {"feat(): x\n", Kind::kNonConforming, "", "", "", false, false,
       Bump::kNone},
      {"add things\n", Kind::kNonConforming, "", "", "", false, false,
       Bump::kNone},
      {"chore(release): v1.4.0\n", Kind::kLeftOut, "", "", "", false, false,
       Bump::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Every row has one parent, so no row here is left out as a merge.
    const CommitNote note = ReadCommitNote(c.message, 1);
    EXPECT_EQ(note.kind, c.kind);
    EXPECT_EQ(note.type == nullptr ? "" : std::string(note.type->Name), c.type);
    EXPECT_EQ(note.scope, c.scope);
    EXPECT_EQ(note.subject, c.subject);
    // Here only whether a breaking note exists is checked; its text is checked in the first table.
    EXPECT_EQ(note.breaking.has_value(), c.breaking);
    EXPECT_EQ(note.Shows(), c.shows);
    EXPECT_EQ(note.CallsFor(), c.bump);
  }
  // A revert written as a type keeps its whole header and takes the id from the "This reverts
  // commit" line.
  const CommitNote revert =
      ReadCommitNote("revert: feat(x): y\n\nThis reverts commit abc123.\n", 1);
  EXPECT_EQ(revert.revert_header, "revert: feat(x): y");
  EXPECT_EQ(revert.reverted, "abc123");
  // A scope-less header with a full-width colon is also marked `full_width`.
  EXPECT_TRUE(ReadCommitNote("feat：支持竖排\n", 1).full_width);
}

// A team's types give their own sections and releases.
TEST(ReadCommitNote, UnderATeamsConvention) {
  // The team's convention is a copy of the default one with one more type rule, so the default
  // convention itself is left as it was.
  Convention team = DefaultConvention();
  team.types.push_back({{"deps", "依赖更新"}, "依赖", Bump::kPatch});
  const CommitNote note = ReadCommitNote("deps: bump x\n", 1, team);
  EXPECT_TRUE(note.Shows());
  // The team's rule gives "deps" a section and a patch release.
  EXPECT_EQ(note.CallsFor(), Bump::kPatch);
  // Under the default convention the same message does not show, so the section comes only from
  // the team's rule.
  EXPECT_FALSE(ReadCommitNote("deps: bump x\n", 1).Shows());
}

}  // namespace
}  // namespace gitcmt
