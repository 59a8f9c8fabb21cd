// SPDX-License-Identifier: MIT
#include "convention/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

// Each type is shown as "name description [changelog] bump", with the bump as its enum number in
// declared order (0 none, 1 patch, 2 minor); empty brackets mean the type has no changelog
// section.
TEST(DefaultConvention, TheEightTypes) {
  const Convention& convention = DefaultConvention();
  std::vector<std::string> shown;
  for (const TypeRule& type : convention.types) {
    shown.push_back(std::string(type.Name) + " " +
                    std::string(type.Description) + " [" +
                    std::string(type.changelog) + "] " +
                    std::to_string(static_cast<int>(type.bump)));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "feat 新的功能 [新的功能] 2",
                       "fix 修补错误 [修补错误] 1",
                       "docs 文档修改 [] 0",
                       "style 格式变化 [] 0",
                       "refactor 重构代码 [] 0",
                       "perf 性能提高 [性能提高] 1",
                       "test 测试用例 [] 0",
                       "chore 构建变动 [] 0",
                   }));
  EXPECT_TRUE(convention.scope_required);
  EXPECT_TRUE(convention.scopes.empty());
  EXPECT_TRUE(convention.other_scopes);
  EXPECT_FALSE(convention.max_length.has_value());
}

TEST(Convention, FindsTypesAndAllowsScopes) {
  const Convention& fixed = DefaultConvention();
  // FindType returns a pointer into `types`, so "feat", listed first, is `types.data()`; the exact
  // match makes "Feat" miss, while the case-blind lookup takes "FEAT".
  EXPECT_EQ(fixed.FindType("feat"), fixed.types.data());
  EXPECT_EQ(fixed.FindType("Feat"), nullptr);
  EXPECT_EQ(fixed.FindTypeIgnoringCase("FEAT"), fixed.types.data());
  EXPECT_EQ(fixed.FindTypeIgnoringCase("ci"), nullptr);
  // The default requires a scope, so the empty one is refused, while any other passes because
  // scopes outside the (empty) list are allowed.
  EXPECT_FALSE(fixed.ScopeAllowed(""));
  EXPECT_TRUE(fixed.ScopeAllowed("anything"));

  Convention listed = DefaultConvention();
  listed.scope_required = false;
  listed.scopes = {"解析", "cli"};
  listed.other_scopes = false;
  EXPECT_TRUE(listed.ScopeAllowed(""));
  EXPECT_TRUE(listed.ScopeAllowed("cli"));
  EXPECT_FALSE(listed.ScopeAllowed("clj"));
  // "clj" is one substitution from "cli" and "c" two deletions; "x" is three edits from "cli" and
  // further from "解析", so it gets no suggestion.
  EXPECT_EQ(CloseScope("clj", listed.scopes), "cli");
  EXPECT_EQ(CloseScope("c", listed.scopes), "cli");
  EXPECT_EQ(CloseScope("x", listed.scopes), "");
  // Distance counts characters, not bytes: "解折" is one substitution from "解析", and "解析器" one
  // deletion.
  EXPECT_EQ(CloseScope("解折", listed.scopes), "解析");
  EXPECT_EQ(CloseScope("解析器", listed.scopes), "解析");
  // A scope far longer than every listed one is more than two edits from all of them and gets no
  // suggestion.
  EXPECT_EQ(CloseScope(std::string(100000, 'c'), listed.scopes), "");
  // Case comes first: "CLI" is three edits from "cli", but only in case.
  EXPECT_EQ(CloseScope("CLI", listed.scopes), "cli");
  EXPECT_EQ(CloseScope("CLI", {"CLX", "cli"}), "cli");
  EXPECT_EQ(ScopeNotListed("x", listed.scopes),
            "范围 'x' 不在 .git-cmt.toml 列出的范围中：解析、cli");
  EXPECT_EQ(HeaderTooLong(100, 117), "头部超过 100 个字符（现为 117 个）");
}

TEST(CharacterCount, CountsCharactersNotBytes) {
  // 5 + 2 + 3 + 2 characters = 12, though the text is 20 bytes in UTF-8.
  EXPECT_EQ(CharacterCount("feat(排版): 支持"), 12U);
  // The lone 0xFF byte is no valid UTF-8, so it counts as one character between "a" and "b".
  EXPECT_EQ(CharacterCount("a\xFF"
                           "b"),
            3U);
}

}  // namespace
}  // namespace gitcmt
