// SPDX-License-Identifier: MIT
#include "dialogue/complete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

using Strings = std::vector<std::string>;

// Each case pairs a log text with the scopes expected from it, in order of first appearance, and
// is named so a failure shows which case it was.
TEST(ScopesFromSubjects, TakesTheScopeOfEachHeader) {
  struct Case {
    std::string name;
    std::string subjects;
    Strings want;
  };
  // The cases run from well-formed headers, through subjects that are no header at all, to scopes
  // dropped for parentheses, control bytes or surrounding spaces; a CRLF log gives the same scopes
  // as one with bare line feeds.
  const Case cases[] = {
      {"empty log", "", {}},
      {"one header", "feat(parser): accept commas\n", {"parser"}},
      {"most recent first, each once",
       "fix(ui): a\nfeat(core): b\nfix(ui): c\ndocs(readme): d",
       {"ui", "core", "readme"}},
      {"any type word", "build(ci): x\nmy_type-2(deps): y\n", {"ci", "deps"}},
      {"breaking mark", "feat(api)!: drop v1\n", {"api"}},
      {"colon at the end", "chore(release):\n", {"release"}},
      {"CJK and inner spaces",
       "feat(解析器): a\nfix(the ui): b\n",
       {"解析器", "the ui"}},
      {"odd bytes kept", "fix(50%): a\nfix(a\xffz): b\n", {"50%", "a\xffz"}},
      {"not headers",
       "Merge branch 'x'\nfeat: no scope\nfeat (ui): space\n(ui): no type\n"
       "feat(ui) missing colon\nfeat(ui):no space\nfeat(): empty\n"
       "feat(a(b)): nested\nfeat(ui\n",
       {}},
      {"a lone parenthesis",
       "feat(a(b): x\nfix(a)b): y\nfeat(ok): z\n",
       {"ok"}},
      {"control bytes and untrimmed scopes left out",
       "fix(a\tb): x\nfix( ui): x\nfix(ui ): x\nfix(\x7f): x\nfix(ok): y\n",
       {"ok"}},
      {"CRLF log", "fix(ui): a\r\nfeat(core): b\r\n", {"ui", "core"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScopesFromSubjects(c.subjects), c.want);
  }
}

TEST(Completion, MatchesAndTheirCommonStart) {
  // With the default convention's eight types, an empty prefix matches all of them, sorted
  // bytewise ("chore" first) rather than in the convention's order.
  const Strings types = TypeNames(DefaultConvention());
  struct Case {
    std::string typed;
    Strings matches;
    std::string common;
  };
  // Matching is case-sensitive, so "Feat" finds nothing, and a prefix longer than every name finds
  // nothing either.
  const Case cases[] = {
      {"ref", {"refactor"}, "refactor"},
      {"f", {"feat", "fix"}, "f"},
      {"",
       {"chore", "docs", "feat", "fix", "perf", "refactor", "style", "test"},
       ""},
      {"x", {}, ""},
      {"Feat", {}, ""},
      {"refactors", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Strings matches = Matches(types, c.typed);
    EXPECT_EQ(matches, c.matches);
    EXPECT_EQ(CommonPrefix(matches), c.common);
  }
}

TEST(Completion, CommonStartStopsAtAWholeCharacter) {
  // 解 is E8 A7 A3 and 角 is E8 A7 92: they share two bytes, no character.
  EXPECT_EQ(CommonPrefix(Strings{"x解析", "x角色"}), "x");
  // Here the shared start ends on a character boundary, so it is the whole shorter string.
  EXPECT_EQ(CommonPrefix(Strings{"解析器", "解析"}), "解析");
  EXPECT_EQ(CommonPrefix(Strings{"ab", "ab"}), "ab");
  // The duplicate "ui" is listed once, after "core" in byte order.
  EXPECT_EQ(Matches(Strings{"ui", "ui", "core"}, ""), (Strings{"core", "ui"}));
}

// Display width as a byte count, so for these ASCII names each column is the longest name (8) plus
// two spaces.
size_t Bytes(std::string_view text) { return text.size(); }

TEST(Completion, ListsInColumnsTopToBottom) {
  const Strings five = {"chore", "docs", "feat", "fix", "refactor"};
  // Columns of 10: two fit in 24, so three rows.
  EXPECT_EQ(ListInColumns(five, 24, &Bytes),
            "chore     fix\n"
            "docs      refactor\n"
            "feat\n");
  // At 80 columns all five fit on one row; the last entry of a row is not padded.
  EXPECT_EQ(ListInColumns(five, 80, &Bytes),
            "chore     docs      feat      fix       refactor\n");
  // At 5 columns not even two columns of 10 fit, so each entry gets its own line.
  EXPECT_EQ(ListInColumns(five, 5, &Bytes),
            "chore\ndocs\nfeat\nfix\nrefactor\n");
}

TEST(MatchesFirstOf, OffersThePackagesOfTheStagedChangesFirst) {
  const Strings packages = {"vite", "create-vite", "plugin-legacy"};
  const Strings all = {"ui", "vite", "deps", "create-vite", "vitest", "core"};
  struct Case {
    std::string prefix;
    Strings first;
    Strings want;
  };
  // The empty `first` case shows the fallback when there is nothing to offer first: both "vite"
  // and "vitest" come from `all`.
  const Case cases[] = {
      {"", packages, {"create-vite", "plugin-legacy", "vite"}},
      {"vi", packages, {"vite"}},  // not vitest: a package fits
      {"d", packages, {"deps"}},   // no package fits: the others
      {"x", packages, {}},
      {"vi", {}, {"vite", "vitest"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFirstOf(c.first, all, c.prefix), c.want) << c.prefix;
  }
}

}  // namespace
}  // namespace gitcmt
