// SPDX-License-Identifier: MIT
#include "check/check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace gitcmt {
namespace {

using namespace std::string_literals;

// Each case pairs a mistyped word with the type that CloseType should suggest. Case is folded
// ("FIX"), a trailing space is dropped ("feat "), and plural or longer forms ("fixes",
// "refactoring") and swapped letters ("stlye", "fxi") map back to a type. A word near no type
// ("update", "f") gets an empty view. So do "ci" and "build", which are not among the default
// types listed in the test below.
TEST(CloseType, SuggestsTheMeantType) {
  struct Case {
    std::string word;
    std::string want;
  };
  const Case cases[] = {
      {"feature", "feat"},
      {"fixes", "fix"},
      {"doc", "docs"},
      {"tests", "test"},
      {"refactoring", "refactor"},
      {"Feat", "feat"},
      {"feat ", "feat"},
      {"FIX", "fix"},
      {"perfs", "perf"},
      {"chores", "chore"},
      {"stlye", "style"},
      {"fxi", "fix"},
      {"update", ""},
      {"ci", ""},
      {"f", ""},
      {"build", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(CloseType(c.word, DefaultConvention()), c.want);
  }
}

// Each rule broken once, each skipped kind and the good forms, through the
// hook's clean-up with an editor.
TEST(CheckLines, TheRules) {
  struct Case {
    std::string message;
    CheckResult::Verdict verdict;
    // "line:column:start of the text" of each problem.
    std::vector<std::string> problems = {};
  };
  using V = CheckResult::Verdict;
  const Case cases[] = {
      {"feat(ui): add login\n", V::kConforms},
      {"feat(ui): add login\n\nbody\nmore\n\nBREAKING CHANGE: x\n",
       V::kConforms},
      {"feat(api)!: drop v1\n\nBREAKING-CHANGE: gone\n", V::kConforms},
      {"fix(a(b): x\n", V::kConforms},
      {"fix(a ): b): x\n", V::kConforms},
      {"fix(): b): x\n", V::kConforms},
      {"chore(核心): 增加 登录\n", V::kConforms},
      {"docs(readme): " + std::string(5000, 'x') + "\n", V::kConforms},
      {"# only a comment\n", V::kSkipped},
      {"\n\n", V::kSkipped},
      {"Merge branch 'topic'\nno blank line\n", V::kSkipped},
      {"Revert \"feat(ui): x\"\n\nThis reverts commit abc.\n", V::kSkipped},
      {"Revert \"fix: update x to v5 (#4671)\" (#4677)\n\nThis reverts it.\n",
       V::kSkipped},
      {"fixup! feat(ui): x\n", V::kSkipped},
      {"v1.2.3\n", V::kSkipped},
      {"feature(ui): x\n", V::kBroken, {"1:1:未知的提交类型 'feature'"}},
      {"Feat(ui): x\n", V::kBroken, {"1:1:未知的提交类型 'Feat'"}},
      {"feat (ui): x\n", V::kBroken, {"1:1:未知的提交类型 'feat '"}},
      {"update readme\n", V::kBroken, {"1:1:头部 'update readme' 不是"}},
      // A word with white space or a quote in it is named as no type.
      {"my feat(x): y\n", V::kBroken, {"1:1:头部 'my feat(x): y' 不是"}},
      {"\"feat\"(x): y\n", V::kBroken, {"1:1:头部 '\"feat\"(x): y' 不是"}},
      {"Revert fix(x) (#12)\n", V::kBroken, {"1:1:头部 'Revert fix(x) (#12)'"}},
      {"Revert fix: x\n", V::kBroken, {"1:1:头部 'Revert fix: x' 不是"}},
      {"'fix'!: x\n", V::kBroken, {"1:1:头部 ''fix'!: x' 不是"}},
      {"feat\u3000ui(x): y\n", V::kBroken, {"1:1:头部 'feat\u3000ui(x): y'"}},
      {"feat: x\n", V::kBroken, {"1:5:类型 'feat' 之后缺少范围"}},
      {"feat!: x\n", V::kBroken, {"1:5:类型 'feat' 之后缺少范围"}},
      {"fixes: x\n", V::kBroken, {"1:1:未知的提交类型 'fixes'"}},
      {"feat(ui x\n", V::kBroken, {"1:10:范围缺少 ')'"}},
      {"feat(ui):x\n", V::kBroken, {"1:9:范围之后是 ':x'"}},
      {"feat(ui) x\n", V::kBroken, {"1:9:范围之后是 ' x'"}},
      {"feat(): x\n", V::kBroken, {"1:6:范围为空"}},
      {"feat( ui): x\n", V::kBroken, {"1:6:范围 ' ui' 的首尾有空白"}},
      {"feat(ui ): x\n", V::kBroken, {"1:8:范围 'ui ' 的首尾有空白"}},
      {"feat(界面\u3000): x\n", V::kBroken, {"1:8:范围 '界面\u3000'"}},
      {"feat(ui): \n", V::kBroken, {"1:10:描述为空"}},
      {"feat(ui):  x\n", V::kBroken, {"1:11:描述以空白开头"}},
      {"feat(界面): \u3000x\n", V::kBroken, {"1:11:描述以空白开头"}},
      // Full-width punctuation of an input method where the grammar has its
      // own: the first such character named, the header as meant suggested.
      {"feat(排版)：支持竖排\n",
       V::kBroken,
       {"1:9:全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版): 支持竖排'?"}},
      {"feat（排版）: 支持竖排\n",
       V::kBroken,
       {"1:5:全角左括号 '（' 应为半角 '('；是否想写 'feat(排版): 支持竖排'?"}},
      {"feat（排版）！：支持竖排\n",
       V::kBroken,
       {"1:5:全角左括号 '（' 应为半角 '('；是否想写 'feat(排版)!: 支持竖排'?"}},
      {"feat(排版):\u3000支持竖排\n",
       V::kBroken,
       {"1:10:全角空格 '\u3000' 应为半角空格 ' '；是否想写 'feat(排版): "
        "支持竖排'?"}},
      {"fix(排版）： 对齐\n",
       V::kBroken,
       {"1:7:全角右括号 '）' 应为半角 ')'；是否想写 'fix(排版): 对齐'?"}},
      {"feat(api)！: 删除 v1\n",
       V::kBroken,
       {"1:10:全角感叹号 '！' 应为半角 '!'；是否想写 'feat(api)!: 删除 v1'?"}},
      {"feat(排版)：\u3000支持\n",
       V::kBroken,
       {"1:9:全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版): 支持'?"}},
      // In the scope and the subject they are text, and stay.
      {"feat(排版): 支持：竖排（草案）\n", V::kConforms},
      {"feat(排版（竖）)：支持：竖排\n",
       V::kBroken,
       {"1:12:全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版（竖）): "
        "支持：竖排'?"}},
      {"feat(a）：b）：c\n",
       V::kBroken,
       {"1:7:全角右括号 '）' 应为半角 ')'；是否想写 'feat(a): b）：c'?"}},
      // Half-width, the header would still break a rule: no suggestion.
      {"feat（排版）：\u3000 支持\n", V::kBroken, {"1:1:头部 'feat（排版）："}},
      {"feat(排版)：\n", V::kBroken, {"1:9:范围之后是 '：'"}},
      {"feat(排版)：支持\nbody\n",
       V::kBroken,
       {"1:9:全角冒号 '：' 应为半角 ':'；是否想写 'feat(排版): 支持'?",
        "2:1:头部之后应空一行"}},
      {"feat(ui): x\nbody\n", V::kBroken, {"2:1:头部之后应空一行"}},
      {"# c\nfeat(ui): x\n# c\nbody\n", V::kBroken, {"4:1:头部之后应空一行"}},
      {"fix: x\nbody\n",
       V::kBroken,
       {"1:4:类型 'fix' 之后缺少范围", "2:1:头部之后应空一行"}},
  };
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = true,
                           .cut_at_scissors = true,
                           .comment = "#"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::vector<MessageLine> lines = CleanUp(c.message, rules);
    const CheckResult result = CheckLines(lines, DefaultConvention());
    EXPECT_EQ(result.verdict, c.verdict);
    // This is an ASSERT rather than an EXPECT, so the loop below never indexes past either vector.
    ASSERT_EQ(result.problems.size(), c.problems.size());
    for (size_t i = 0; i < c.problems.size(); ++i) {
      const Problem& problem = result.problems[i];
      const std::string shown = std::to_string(problem.line) + ":" +
                                std::to_string(problem.column) + ":" +
                                problem.text;
      // Each case gives only the start of the expected text, so the tails that list the allowed
      // types or suggest a type need not be repeated.
      EXPECT_TRUE(shown.starts_with(c.problems[i])) << shown;
    }
    // The corrected header is there exactly for full-width punctuation; it
    // is the suggestion, and it conforms.
    const bool full_width =
        !result.problems.empty() && result.problems[0].text.starts_with("全角");
    // corrected_header must be set exactly when the first problem is about full-width punctuation,
    // and never otherwise.
    ASSERT_EQ(result.corrected_header.has_value(), full_width);
    if (full_width) {
      EXPECT_TRUE(result.problems[0].text.ends_with(
          "是否想写 '" + *result.corrected_header + "'?"));
      // The suggestion is checked again on its own as a one-line message numbered 1, and it has to
      // conform.
      const std::vector<MessageLine> again = {{*result.corrected_header, 1}};
      EXPECT_EQ(CheckLines(again, DefaultConvention()).verdict, V::kConforms);
    }
  }
}

TEST(CheckLines, SaysWhatIsAllowedAndWhatWasMeant) {
  // Only the full text shows the tail of an unknown type: the allowed types joined by "、", then
  // the likely meant type from CloseType.
  const std::vector<MessageLine> lines = {{"feature(ui): x", 1}};
  const CheckResult result = CheckLines(lines, DefaultConvention());
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].text,
            "未知的提交类型 'feature'，允许的类型为 "
            "feat、fix、docs、style、refactor、perf、test、chore；是否想写 "
            "'feat'?");
}

// A header of a megabyte with a reading at every ")" is checked in one pass:
// well inside the test's time limit, where a reading at a time took
// minutes.
TEST(CheckLines, AHugeHeaderWithManyReadingsIsCheckedInOnePass) {
  // Every " ): " adds another ")" that could end the scope, giving hundreds of thousands of
  // readings. All of them have a scope starting with white space, so the single problem is told at
  // column 6, the scope's first character.
  std::string line = "feat(";
  while (line.size() < (size_t{1} << 20)) line += " ): ";
  const MessageLine lines[] = {{line, 1}};
  const CheckResult result = CheckLines(lines, DefaultConvention());
  ASSERT_EQ(result.problems.size(), 1U);
  EXPECT_EQ(result.problems[0].column, 6U);
}

TEST(WriteProblems, CompilerFormatWithACaret) {
  // The caret for column 11 follows 12 spaces because 界 and 面 each take two places on a terminal:
  // "feat(" is 5, 界面 is 4, and "): " is 3.
  const std::string header = "feat(界面):  x";
  // The body holds a tab and an escape byte. The expected output prints the escape byte as "?" and
  // copies the tab into the caret line, so the caret under column 3 (the "o") lines up on any tab
  // width.
  const std::string body = "\tbody\x1b[31m";
  CheckResult result;
  result.verdict = CheckResult::Verdict::kBroken;
  result.problems = {{1, 11, "描述以空白开头", header}, {2, 3, "第二行", body}};
  struct Case {
    std::string name;
    std::optional<std::string_view> header;
    bool colour;
    std::string want;
  };
  const Case cases[] = {
      {"file", std::nullopt, false,
       "m:1:11: 错误: 描述以空白开头\n"
       "feat(界面):  x\n"
       "            ^\n"
       "m:2:3: 错误: 第二行\n"
       "\tbody?[31m\n"
       "\t ^\n"},
      {"commit", std::string_view(header), false,
       "m:1:11: 错误: 描述以空白开头\n"
       "feat(界面):  x\n"
       "            ^\n"
       "m:2:3: 错误: 第二行\n"
       "feat(界面):  x\n"
       "\tbody?[31m\n"
       "\t ^\n"},
      {"colour", std::nullopt, true,
       "\033[1mm:1:11: \033[1;31m错误:\033[0m\033[1m 描述以空白开头\033[0m\n"
       "feat(界面):  x\n"
       "            \033[1;32m^\033[0m\n"
       "\033[1mm:2:3: \033[1;31m错误:\033[0m\033[1m 第二行\033[0m\n"
       "\tbody?[31m\n"
       "\t \033[1;32m^\033[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream err;
    WriteProblems("m", result, c.header, c.colour, err);
    EXPECT_EQ(err.str(), c.want);
  }
}

TEST(LogSplitter, CommitsAcrossAnyChunks) {
  // The s suffix keeps the embedded NULs in the string. The third commit has no parent ids after
  // its short id, so it counts 0 parents.
  const std::string log =
      "abc1234 p1\nfeat(ui): a\n\nbody\n\0"
      "def5678 p1 p2\nMerge branch 'x'\n\0"
      "0123456 \nroot\n\0"s;
  // Chunk sizes of 1, 2 and 7 cut records, and even the id line, at many points; the last size
  // feeds the whole log at once.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, log.size()}) {
    SCOPED_TRACE(chunk);
    LogSplitter splitter;
    std::vector<std::string> seen;
    for (size_t at = 0; at < log.size(); at += chunk) {
      splitter.Feed(std::string_view(log).substr(at, chunk),
                    [&](const LogSplitter::Entry& entry) {
                      seen.push_back(std::string(entry.id) + "/" +
                                     std::to_string(entry.parents) + "/" +
                                     std::string(entry.message));
                    });
    }
    // After the final NUL no commit may be left half-read.
    EXPECT_FALSE(splitter.Pending());
    EXPECT_EQ(seen, (std::vector<std::string>{"abc1234/1/feat(ui): a\n\nbody\n",
                                              "def5678/2/Merge branch 'x'\n",
                                              "0123456/0/root\n"}));
  }
}

}  // namespace
}  // namespace gitcmt
