// SPDX-License-Identifier: MIT
#include "dialogue/proposal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

TEST(SplitPaths, TakesEachNulEndedPath) {
  // No output gives no paths.
  EXPECT_EQ(SplitPaths(""), Strings{});
  EXPECT_EQ(SplitPaths("a.txt\0"s), Strings{"a.txt"});
  // Only NUL separates paths, so spaces, a newline and multibyte characters stay inside one path,
  // and "last", with no closing NUL, is still taken.
  EXPECT_EQ(SplitPaths("src/a b.cc\0dir/\xe8\xa7\xa3\nx\0last"s),
            (Strings{"src/a b.cc", "dir/\xe8\xa7\xa3\nx", "last"}));
}

TEST(MostUsedScope, CountsTheScopesOfTheHistory) {
  // team lists three scopes and allows no others, so core is passed over and the listed 7 is
  // dropped as a number; numbers lists only ui, so a signed number is turned down as well.
  Convention team = DefaultConvention();
  team.scopes = {"ui", "cli", "7"};
  team.other_scopes = false;
  Convention numbers = DefaultConvention();
  numbers.scopes = {"ui"};
  struct Case {
    std::string name;
    std::string subjects;
    const Convention& convention;
    std::string want;
  };
  // The tie cases rely on the subjects being read newest first, so the scope seen on the earlier
  // line wins.
  const Case cases[] = {
      {"no history", "", DefaultConvention(), ""},
      {"no scope in it", "feat: a\nMerge branch 'x'\nfix: b\n",
       DefaultConvention(), ""},
      {"the most used", "fix(ui): a\nfeat(core): b\nfix(core): c\n",
       DefaultConvention(), "core"},
      {"a tie goes to the newest use",
       "fix(ui): a\nfeat(core): b\nfix(core): c\nfix(ui): d\n",
       DefaultConvention(), "ui"},
      {"a tie of one use each goes to the newest",
       "docs(readme): a\nfeat(core): b\n", DefaultConvention(), "readme"},
      {"breaking and CJK scopes count",
       "feat(解析器)!: a\nfix(解析器): b\nfix(ui): c\n", DefaultConvention(),
       "解析器"},
      {"headers that are none count for nothing",
       "feat (ui): a\nfeat(ui):b\nfeat(): c\nfeat( ui ): d\nfix(core): e\n",
       DefaultConvention(), "core"},
      {"a scope the team does not allow is passed over",
       "fix(core): a\nfix(core): b\nfix(cli): c\n", team, "cli"},
      {"a number would choose from the list",
       "fix(7): a\nfix(7): b\nfix(ui): c\n", team, "ui"},
      {"a signed number too", "fix(+2): a\nfix(ui): c\n", numbers, "ui"},
      {"a number is a scope when none is listed", "fix(7): a\n",
       DefaultConvention(), "7"},
  };
  // The case name is streamed so that a failure shows which case broke.
  for (const Case& c : cases) {
    EXPECT_EQ(MostUsedScope(c.subjects, c.convention), c.want) << c.name;
  }
}

TEST(ProposeScope, ThePackageFirstThenTheHistory) {
  // listed allows only ui. The history's more frequent core is passed over for ui, and the single
  // package vite yields no text at all.
  Convention listed = DefaultConvention();
  listed.scopes = {"ui"};
  listed.other_scopes = false;
  // Every case shares this history, so only the package list and the convention change the
  // outcome. With several packages the history plays no part and the text stays empty.
  const std::string history = "fix(core): a\nfix(core): b\nfix(ui): c\n";
  struct Case {
    std::string name;
    Strings packages;
    const Convention& convention;
    ScopeProposal want;
  };
  const Case cases[] = {
      {"no package: the history's", {}, DefaultConvention(), {"core", {}}},
      {"no package, the history's allowed one", {}, listed, {"ui", {}}},
      {"one package: its scope", {"vite"}, DefaultConvention(), {"vite", {}}},
      {"one package whose scope is not allowed", {"vite"}, listed, {"", {}}},
      {"several packages: Tab offers them first, in their order",
       {"vite", "create-vite", "plugin-legacy"},
       DefaultConvention(),
       {"", {"vite", "create-vite", "plugin-legacy"}}},
  };
  for (const Case& c : cases) {
    // NeedsHistory must agree with whether the package list is empty.
    EXPECT_EQ(NeedsHistory(c.packages), c.packages.empty()) << c.name;
    EXPECT_EQ(ProposeScope(c.packages, history, c.convention), c.want)
        << c.name;
  }
}

TEST(EncodeProposal, DecodesToWhatWasEncoded) {
  // An empty text, an empty list, and scopes with spaces or multibyte characters must all survive
  // a round trip.
  const ScopeProposal cases[] = {
      {"", {}},
      {"core", {}},
      {"", {"ui", "utils"}},
      {"解析器", {"a b", "c"}},
  };
  for (const ScopeProposal& proposal : cases) {
    EXPECT_EQ(DecodeProposal(EncodeProposal(proposal)), proposal)
        << proposal.text;
  }
  // Empty bytes, and bytes not ended by a NUL, decode to no value.
  EXPECT_EQ(DecodeProposal(""), std::nullopt);
  EXPECT_EQ(DecodeProposal("core"), std::nullopt);  // cut short
}

}  // namespace
}  // namespace gitcmt
