// SPDX-License-Identifier: MIT
#include "commit/commit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gitcmt {
namespace {

constexpr CommitType kFeat = {"feat", "新的功能"};
constexpr CommitType kFix = {"fix", "修补错误"};

TEST(GenerateCommit, Layout) {
  struct Case {
    std::string name;
    Commit commit;
    std::string want;
  } cases[] = {
      {"header only",
       {kFeat, "ui", "add login", {}, {}, {}},
       "feat(ui): add login\n\n"},
      {"everything",
       {kFix, "parser", "handle empty input", "The body.", "Old API gone.",
        "#12"},
       "fix(parser): handle empty input\n\nThe body.\n\n"
       "BREAKING CHANGE: Old API gone.\n\nCloses fix #12"},
      {"closes only",
       {kFix, "parser", "handle empty input", {}, {}, "#12"},
       "fix(parser): handle empty input\n\nCloses fix #12"},
      {"body only",
       {kFeat, "ui", "s", "line one\nline two", {}, {}},
       "feat(ui): s\n\nline one\nline two\n\n"},
      {"breaking change only",
       {kFeat, "ui", "s", {}, "b", {}},
       "feat(ui): s\n\nBREAKING CHANGE: b\n\n"},
      {"format characters are copied",
       {kFeat, "50%", "%s %d %n \\n", {}, {}, "%%"},
       "feat(50%): %s %d %n \\n\n\nCloses fix %%"},
      {"Chinese text",
       {kFeat, "核心", "增加 登录", {}, {}, {}},
       "feat(核心): 增加 登录\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GenerateCommit(c.commit), c.want);
    Commit taken = c.commit;
    EXPECT_EQ(GenerateCommit(std::move(taken)), c.want);
  }
}

// Laid out from a commit it may take apart, the message is built in the
// storage of the body when that is large enough, so that a huge body is not
// held twice; otherwise the text is the same all the same.
TEST(GenerateCommit, TakesOverTheBody) {
  const std::string body(100000, 'x');
  const std::string want =
      "fix(parser): s\n\n" + body + "\n\nBREAKING CHANGE: b\n\nCloses fix #1";
  for (bool room : {false, true}) {
    SCOPED_TRACE(room);
    Commit commit{kFix, "parser", "s", body, "b", "#1"};
    commit.Body->shrink_to_fit();
    if (room) commit.Body->reserve(want.size());
    const char* storage = commit.Body->data();
    std::string message = GenerateCommit(std::move(commit));
    EXPECT_EQ(message, want);
    if (room) {
      EXPECT_EQ(message.data(), storage);
    }
  }
}

TEST(GitArguments, Order) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(GitArguments("/t/m", false, false), (Args{"commit", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", true, false),
            (Args{"commit", "--amend", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", false, true),
            (Args{"commit", "-S", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", true, true),
            (Args{"commit", "--amend", "-S", "-F", "/t/m"}));
  const Args extra = {"-a", "--", "src/a b.c"};
  EXPECT_EQ(GitArguments("/t/m", false, true, extra),
            (Args{"commit", "-S", "-F", "/t/m", "-a", "--", "src/a b.c"}));
}

}  // namespace
}  // namespace gitcmt
