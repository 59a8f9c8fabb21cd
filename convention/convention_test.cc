// SPDX-License-Identifier: MIT
#include "convention/convention.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace gitcmt {
namespace {

const Convention& kDefault = DefaultConvention();
const CommitType& kFeat = kDefault.types[0];
const CommitType& kFix = kDefault.types[1];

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

// Every laid-out message reads back as the answers it was made of, also
// where a text holds what the layout itself writes.
TEST(ParseCommit, ReadsBackWhatTheLayoutWrote) {
  const CommitType& feat = kDefault.types[0];
  const CommitType& chore = kDefault.types[7];
  const Commit cases[] = {
      {feat, "ui", "add login", {}, {}, {}},
      {kDefault.types[1], "parser", "handle empty input", "The body.",
       "Old API gone.", "#12"},
      {kDefault.types[2], "readme", "s", {}, {}, "#1, #2"},
      {kDefault.types[3], "ui", "s", "body", {}, {}},
      {kDefault.types[4], "ui", "s", {}, "note", {}},
      {kDefault.types[5], "ui", "s", "body", {}, "#3"},
      {kDefault.types[6], "ui", "s", {}, "note", "#3"},
      {chore, "50%", "%s %d", "%n", "%%", "%"},
      {feat, "核心", "增加 登录", "完整的\u3000描述", "不兼容", "#4"},
      {feat, "a(b", "x", {}, {}, {}},
      {feat, "x)!: y", "s", {}, {}, {}},
      {feat, "): x", "s", {}, {}, {}},
      {feat, "a ): x", "s", {}, {}, {}},
      {feat, "ui", "s): t", {}, {}, {}},
      {feat, "ui", "s", "Closes fix #9", {}, {}},
      {feat, "ui", "s", "Closes fix #9", "note", {}},
      {feat, "ui", "s", "BREAKING CHANGE: a", "b", {}},
      {feat, "ui", "s", "line one\nline two", {}, "#5"},
      {feat, "ui", "s", {}, "Closes fix #9", {}},
      {feat, "ui", "s", {}, {}, "BREAKING CHANGE: x"},
  };
  for (const Commit& want : cases) {
    const std::string message = GenerateCommit(want);
    SCOPED_TRACE(message);
    std::optional<Commit> got = ParseCommit(message, kDefault);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Type.Name, want.Type.Name);
    EXPECT_EQ(&got->Type, &want.Type);
    EXPECT_EQ(got->Scope, want.Scope);
    EXPECT_EQ(got->Subject, want.Subject);
    EXPECT_EQ(got->Body, want.Body);
    EXPECT_EQ(got->BreakingChange, want.BreakingChange);
    EXPECT_EQ(got->Closes, want.Closes);
  }
}

// Where two sets of answers lay out the same text, the one read back lays
// it out again.
TEST(ParseCommit, AmbiguousLayouts) {
  // A lone body that reads "BREAKING CHANGE: ..." lays out as a note would.
  const Commit body{kDefault.types[0], "ui", "s", "BREAKING CHANGE: x", {}, {}};
  std::optional<Commit> got = ParseCommit(GenerateCommit(body), kDefault);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Body, std::nullopt);
  EXPECT_EQ(got->BreakingChange, "x");
  EXPECT_EQ(GenerateCommit(*got), GenerateCommit(body));
  // A scope with "): " in it: the header is read at its first "): ".
  const Commit scope{kDefault.types[0], "a): b", "c", {}, {}, {}};
  std::optional<Commit> read = ParseCommit(GenerateCommit(scope), kDefault);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Scope, "a");
  EXPECT_EQ(read->Subject, "b): c");
  EXPECT_EQ(GenerateCommit(*read), GenerateCommit(scope));
}

TEST(ParseCommit, ReadsWhatGitCleanedUp) {
  struct Case {
    std::string message;
    std::string body, note, closes;
  };
  const Case cases[] = {
      {"feat(ui): s\n", "", "", ""},
      {"feat(ui): s", "", "", ""},
      {"feat(ui): s\n\nbody\n", "body", "", ""},
      {"feat(ui): s\n\nbody\n\nBREAKING CHANGE: n\n", "body", "n", ""},
      {"feat(ui): s\n\nbody\n\nCloses fix #1\n", "body", "", "#1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::optional<Commit> got = ParseCommit(c.message, kDefault);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Scope, "ui");
    EXPECT_EQ(got->Subject, "s");
    EXPECT_EQ(got->Body.value_or(""), c.body);
    EXPECT_EQ(got->BreakingChange.value_or(""), c.note);
    EXPECT_EQ(got->Closes.value_or(""), c.closes);
  }
}

TEST(ParseCommit, RefusesWhatTheLayoutCannotWrite) {
  for (const char* message :
       {"", "update readme", "feature(ui): s\n\n", "Feat(ui): s\n\n",
        "feat(): s\n\n", "feat(ui):\n\n", "feat(ui): s\nbody"}) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(ParseCommit(message, kDefault).has_value());
  }
}

// Without a scope, the header is "type: subject", and it reads back so; a
// type outside the convention does not.
TEST(ParseCommit, HeadersWithoutAScope) {
  const Commit commit{kFix, "", "s", "body", {}, "#2"};
  const std::string message = GenerateCommit(commit);
  EXPECT_EQ(message, "fix: s\n\nbody\n\nCloses fix #2");
  std::optional<Commit> got = ParseCommit(message, kDefault);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Scope, "");
  EXPECT_EQ(got->Subject, "s");
  EXPECT_EQ(got->Body, "body");
  EXPECT_EQ(got->Closes, "#2");
  EXPECT_FALSE(ParseCommit("ci: s\n", kDefault).has_value());
}

}  // namespace
}  // namespace gitcmt
