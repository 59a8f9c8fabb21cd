// SPDX-License-Identifier: MIT
#include "convention/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

using namespace std::string_literals;

// This matches kCutLine in message.cc. The comment character is left off so that cases can put '#'
// or ';' in front of it.
const std::string kCut =
    " ------------------------ >8 ------------------------";

// The lines of a clean-up as "number:text", one per element.
std::vector<std::string> Show(const std::vector<MessageLine>& lines) {
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  for (const MessageLine& line : lines) {
    shown.push_back(std::to_string(line.number) + ":" + std::string(line.text));
  }
  return shown;
}

TEST(CleanUp, AsGitDoes) {
  // Every other rule set is copied from this one with one or two fields changed, so each differs
  // from `strip` only where named.
  const CleanupRules strip{.verbatim = false,
                           .strip_comments = true,
                           .cut_at_scissors = true,
                           .comment = "#"};
  CleanupRules keep = strip;
  keep.strip_comments = false;
  keep.cut_at_scissors = false;
  CleanupRules semicolon = strip;
  semicolon.comment = ";";
  CleanupRules verbatim = keep;
  verbatim.verbatim = true;
  struct Case {
    std::string name;
    std::string text;
    CleanupRules rules;
    std::vector<std::string> want;
  };
  // Each `want` lists only the kept lines. A blank line appears as "n:", where n is the number of
  // the last line of its run.
  const Case cases[] = {
      {"plain",
       "feat(ui): a\n\nbody\n",
       strip,
       {"1:feat(ui): a", "2:", "3:body"}},
      {"blank runs, ends and trailing space",
       "\n \n\tfeat(ui): a \t\r\n\n\n\nbody  \n\n\n",
       strip,
       {"3:\tfeat(ui): a", "6:", "7:body"}},
      {"CRLF",
       "feat(ui): a\r\n\r\nbody\r\n",
       strip,
       {"1:feat(ui): a", "2:", "3:body"}},
      {"comments dropped, not counted as blank",
       "# top\nfeat(ui): a\n# between\nbody\n\n# end\n",
       strip,
       {"2:feat(ui): a", "4:body"}},
      {"comments kept",
       "# top\nfeat(ui): a\n",
       keep,
       {"1:# top", "2:feat(ui): a"}},
      {"a comment string", "; c\n# kept\n", semicolon, {"2:# kept"}},
      {"a multi-byte comment string",
       "// c\nfeat(ui): a\n",
       {.verbatim = false,
        .strip_comments = true,
        .cut_at_scissors = false,
        .comment = "//"},
       {"2:feat(ui): a"}},
      {"scissors",
       "feat(ui): a\n\n#" + kCut + "\ndiff --git\n+x\n",
       strip,
       {"1:feat(ui): a"}},
      {"scissors of another comment character is text",
       "feat(ui): a\n;" + kCut + "\n",
       strip,
       {"1:feat(ui): a", "2:;" + kCut}},
      {"scissors first", "#" + kCut + "\nfeat(ui): a\n", strip, {}},
      {"scissors without its line feed is text",
       "feat(ui): a\n#" + kCut,
       keep,
       {"1:feat(ui): a", "2:#" + kCut}},
      {"only comments", "# a\n#\n", strip, {}},
      {"verbatim keeps all",
       "\nfeat(ui): a \n\n\n",
       verbatim,
       {"1:", "2:feat(ui): a ", "3:", "4:"}},
      {"no final line feed",
       "feat(ui): a\n\nb",
       strip,
       {"1:feat(ui): a", "2:", "3:b"}},
  };
  // SCOPED_TRACE adds the case name to any failure message within the loop body.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text here is in `c.text`, a std::string that lives through the check, so the views in
    // the MessageLines stay valid until Show copies them.
    EXPECT_EQ(Show(CleanUp(c.text, c.rules)), c.want);
  }
}

TEST(RulesFor, FollowsGitsSettings) {
  struct Case {
    std::string name;
    GitSettings settings;
    bool editor;
    bool strip, cut, verbatim;
    std::string comment;
  };
  // "whitespace" and "scissors" still cut at the scissors line when an editor was used but keep
  // comment lines; "strip" strips even without an editor, yet does not cut.
  const Case cases[] = {
      {"editor, no settings", {}, true, true, true, false, "#"},
      {"no editor", {}, false, false, false, false, "#"},
      {"strip without editor", {{}, "strip"}, false, true, false, false, "#"},
      {"whitespace", {{}, "whitespace"}, true, false, true, false, "#"},
      {"scissors", {{}, "scissors"}, true, false, true, false, "#"},
      {"verbatim", {{}, "verbatim"}, true, false, true, true, "#"},
      {"default", {{}, "default"}, true, true, true, false, "#"},
      {"comment character", {";", {}}, true, true, true, false, ";"},
      {"comment string", {"//", {}}, true, true, true, false, "//"},
      {"auto", {"auto", {}}, true, true, true, false, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With this text only '#' starts a line, so for "auto" AutoComment returns "#", the value the
    // "auto" case expects.
    CleanupRules rules = RulesFor(c.settings, c.editor, "feat(ui): a\n# c\n");
    EXPECT_EQ(rules.strip_comments, c.strip);
    EXPECT_EQ(rules.cut_at_scissors, c.cut);
    EXPECT_EQ(rules.verbatim, c.verbatim);
    EXPECT_EQ(rules.comment, c.comment);
  }
}

TEST(ParseConfigList, LastOneWins) {
  // The "s" suffix builds a std::string whose size covers the embedded NULs; a plain literal would
  // stop at the first '\0'.
  GitSettings settings = ParseConfigList(
      "core.commentchar\n;\0commit.cleanup\nstrip\0"
      "core.commentstring\n//\0other.key\nx\0bare\0"s);
  // commentstring comes after commentchar, so "//" wins. "other.key" is ignored, and "bare", which
  // has no line feed, is skipped.
  EXPECT_EQ(settings.comment, "//");
  EXPECT_EQ(settings.cleanup, "strip");
  // Empty output leaves every setting without a value.
  EXPECT_EQ(ParseConfigList("").comment, std::nullopt);
}

TEST(AutoComment, FindsTheCharacterGitChose) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  // In "scissors decides", '#' also starts a later line, yet the ';' of the scissors line is
  // chosen.
  const Case cases[] = {
      {"no comments", "feat(ui): a\n", "#"},
      {"hash", "feat(ui): a\n# Please enter\n#\n", "#"},
      {"user wrote a hash line", "feat(ui): a\n\n#1 done\n; Please enter\n;\n",
       ";"},
      {"two taken", "x\n#1\n;2\n@ Please\n", "@"},
      {"scissors decides", "x\n#1\n;" + kCut + "\n#diff\n", ";"},
      {"user's later character is not git's", "x\n#1\n; Please\n;\n$ user\n",
       ";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutoComment(c.text), c.want);
  }
}

TEST(CommentsMayMatter, OnlyOnTheLinesThatDecide) {
  struct Case {
    std::string text;
    bool want;
  };
  // The third case is false because the line after the header is blank and ";" is the third line.
  // The second case is false because its comments come below the line after the header.
  const Case cases[] = {
      {"feat(ui): a\n\nbody 1\n 2\n中文\n\n", false},
      {"feat(ui): a\n\nbody\n# Please enter\n#" + kCut + "\n+diff\n", false},
      {"feat(ui): a\n\n;", false},
      {"feat(ui): a\nbody\n# c\n", false},
      {"", false},
      {"feat(ui): a\n# c\n", true},
      {"feat(ui): a", false},
      {"# c\nfeat(ui): a\n", true},
      {"\n \n// c\n", true},
      {"\n\t\r\nfeat(ui): a\n;\n", true},
      {"#" + kCut + "\nfeat(ui): a\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CommentsMayMatter(c.text), c.want);
  }
}

TEST(IsSkippedHeader, GitsOwnAndSquashedHeaders) {
  // Each of these headers matches a skip rule, mostly by prefix. The bare versions and the
  // "chore(release): " subjects are instead checked through IsVersion and IsReleaseSubject.
  for (const char* header : {"Merge branch 'topic'",
                             "Merge branch 'topic' into main",
                             "Merge branches 'a' and 'b'",
                             "Merge tag 'v1.0'",
                             "Merge remote-tracking branch 'origin/main'",
                             "Merge commit 'abc123'",
                             "Merge branch 'main' of https://example.org/x",
                             "Merge pull request #12 from someone/topic",
                             "Revert \"feat(ui): a\"",
                             "Reapply \"feat(ui): a\"",
                             "fixup! feat(ui): a",
                             "squash! x",
                             "amend! feat(ui): a",
                             "1.2.3",
                             "v2.0.0-rc.1",
                             "1.0.0+build.5",
                             "v10.20",
                             "chore(release): v1.4.0",
                             "chore(release): create-vite@9.2.0",
                             "chore(release): @org/ui@1.0.0-rc.1",
                             "chore(release): 发布 3 个包",
                             "chore(release): 发布 12 个包"}) {
    SCOPED_TRACE(header);
    EXPECT_TRUE(IsSkippedHeader(header));
  }
  // What follows the quoted header of a revert is not the author's: a
  // hosting site that squashes it adds its own number.
  for (const char* header :
       {"Revert \"fix: update dependency x to v5 (#4671)\" (#4677)",
        "Reapply \"feat(ui): a\" (#12)", "Revert \"Revert \"x\"\"",
        "Revert \"x"}) {
    SCOPED_TRACE(header);
    EXPECT_TRUE(IsSkippedHeader(header));
  }
  // Each of these misses by one detail: "fixup!x" lacks the space, "1" and "v1" have one number,
  // "1.2." and "v1.2-" end in a bare mark, and "@1.0.0" has no package name.
  for (const char* header :
       {"Merge stuff", "Merge", "Revert x", "Revert: \"x\"", "fixup!x", "1",
        "v1", "1.2.3 release", "1.2.", "v1.2-", "version 1.2.3", "feat(ui): a",
        "chore(release): a b@1.0.0", "chore(release): @1.0.0",
        "chore(release): 发布 0 个包", "chore(release): 发布 N 个包",
        "chore(release): 发布  个包", "chore(release): ui"}) {
    SCOPED_TRACE(header);
    EXPECT_FALSE(IsSkippedHeader(header));
  }
}

}  // namespace
}  // namespace gitcmt
