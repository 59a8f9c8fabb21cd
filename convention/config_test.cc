// SPDX-License-Identifier: MIT
#include "convention/config.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace gitcmt {
namespace {

// Every field of a convention, one per line, to compare two at once.
std::string Describe(const Convention& convention) {
  // Describe puts one field on each line, so a failing EXPECT_EQ on two descriptions shows the
  // first field that differs, and a test can write out a whole convention as one string literal.
  std::string text;
  // Types keep the file's order. Fields are joined with " | ", so an absent changelog shows as two
  // spaces between bars. The bump is printed as its integer: in EveryKey, "minor" gives 2, "patch"
  // gives 1, and no bump gives 0.
  for (const TypeRule& type : convention.types) {
    text += "type " + std::string(type.Name) + " | " +
            std::string(type.Description) + " | " +
            std::string(type.changelog) + " | " +
            std::to_string(static_cast<int>(type.bump)) + "\n";
  }
  // One line whatever the value, so every description has the same shape and a change in
  // scope_required shows as a single differing line.
  text += convention.scope_required ? "required\n" : "not required\n";
  // Scopes are printed in the order listed; the default lists none, so no "scope" line appears for
  // it.
  for (std::string_view scope : convention.scopes) {
    text += "scope " + std::string(scope) + "\n";
  }
  // Like scope_required, written out both ways so the line is always present.
  text += convention.other_scopes ? "others\n" : "no others\n";
  // max_length is optional: a convention without a header limit prints "max-length none", which is
  // what the default and the inline-table test both expect.
  text += "max-length " +
          (convention.max_length ? std::to_string(*convention.max_length)
                                 : std::string("none")) +
          "\n";
  // The result ends with a newline after the max-length line, as every expected string in these
  // tests does.
  return text;
}

// The convention that `text` gives; after a failure, which the test reports,
// an empty one.
Convention Read(std::string_view text) {
  // The name ".git-cmt.toml" is only the prefix a failure would begin with. These tests expect the
  // text to parse.
  ConventionOrFailure read = ParseConvention(text, ".git-cmt.toml");
  if (const Failure* failure = std::get_if<Failure>(&read)) {
    // ADD_FAILURE does not stop the test. It goes on with an empty Convention, so the later
    // Describe comparison fails too and shows what was lost.
    ADD_FAILURE() << failure->text;
    return {};
  }
  // The Convention is moved out of the variant, so the caller gets what ParseConvention built
  // without a copy.
  return std::get<Convention>(std::move(read));
}

// Returns the failure text for `text`, or "(read)" when it parses. No expected diagnostic starts
// with or equals that marker, so a file that is wrongly accepted fails each check in BrokenFiles.
std::string Diagnostic(std::string_view text) {
  // The name includes "../" so the tests show it is printed exactly as passed, before line and
  // column, as in "../.git-cmt.toml:2:14: 错误: …".
  ConventionOrFailure read = ParseConvention(text, "../.git-cmt.toml");
  const Failure* failure = std::get_if<Failure>(&read);
  return failure == nullptr ? "(read)" : failure->text;
}

// The text written by InitConventionFile must read back as the built-in default. Comparing
// Describe strings covers every field at once.
TEST(ParseConvention, InitTextIsTheDefault) {
  EXPECT_EQ(Describe(Read(InitText())), Describe(DefaultConvention()));
  // Every key of the file is written out; the header's limit, which the
  // default does not have, commented out.
  const std::string text = InitText();
  // Each snippet must appear verbatim. This fixes the key order within a type, the blank line
  // after the last type, and the commented-out "# max-length = 100", which leaves the limit absent
  // when the file is read.
  for (std::string_view key :
       {R"([[types]]
name = "feat"
description = "新的功能"
changelog = "新的功能"
bump = "minor"
)",
        R"([[types]]
name = "chore"
description = "构建变动"

)",
        "\n[scope]\n", "\nrequired = true\n", "\nvalues = []\n",
        "\nothers = true\n", "\n[header]\n", "\n# max-length = 100\n"}) {
    // The snippet is streamed on failure, so the message names the piece that was not found.
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
}

// An empty file, a comment alone, an empty [scope] or [header], and an empty inline scope table
// all leave every field at its default. An absent key never becomes false or empty.
TEST(ParseConvention, AbsentKeysAreTheDefault) {
  for (std::string_view text :
       {"", "# nothing\n", "[scope]\n", "[header]\n", "scope = {}\n"}) {
    SCOPED_TRACE(text);
    // Each case is compared whole, so any field that leaves its default shows in the trace for
    // that text.
    EXPECT_EQ(Describe(Read(text)), Describe(DefaultConvention()));
  }
}

TEST(ParseConvention, EveryKey) {
  // The three types cover a changelog with a bump, a bump without a changelog, and a changelog
  // without a bump. The name "Build-deps_2" uses capitals, '-', '_' and a digit.
  Convention read = Read(
      "[[types]]\n"
      "name = \"feat\"\n"
      "description = \"新的功能\"\n"
      "changelog = \"Features\"\n"
      "bump = \"minor\"\n"
      "[[types]]\n"
      "name = \"Build-deps_2\"\n"
      "description = \"依赖\"\n"
      "bump = \"patch\"\n"
      "[[types]]\n"
      "name = \"ci\"\n"
      "description = \" 持续集成 \"\n"
      "changelog = \"CI\"\n"
      "\n"
      "[scope]\n"
      "required = false\n"
      "values = [\"解析\", \"cli\", \"a b\"]\n"
      "others = false\n"
      "[header]\n"
      "max-length = 15\n");
  // The description " 持续集成 " keeps its spaces, since only a blank one is refused. Listed scopes
  // keep their order, and a scope may hold an inner space, as "a b" does.
  EXPECT_EQ(Describe(read),
            "type feat | 新的功能 | Features | 2\n"
            "type Build-deps_2 | 依赖 |  | 1\n"
            "type ci |  持续集成  | CI | 0\n"
            "not required\n"
            "scope 解析\n"
            "scope cli\n"
            "scope a b\n"
            "no others\n"
            "max-length 15\n");
  // The texts stay with any copy of the value.
  const Convention copy = read;
  // Resetting the original after copying would leave the copy's texts invalid if they pointed into
  // the original. The checks below read them from the copy alone.
  read = Convention{};
  EXPECT_EQ(copy.types[1].Name, "Build-deps_2");
  EXPECT_EQ(copy.scopes[0], "解析");
  // Lookup ignores case: "build-DEPS_2" finds the type named "Build-deps_2".
  EXPECT_NE(copy.FindTypeIgnoringCase("build-DEPS_2"), nullptr);
}

TEST(ParseConvention, WorkspaceAndPackages) {
  // Keys with '-' in the file map to fields with '_' in WorkspaceRules, as "tag-prefix" becomes
  // tag_prefix and "check-scope" becomes check_scope.
  const ConventionOrFailure read = ParseConvention(
      "[workspace]\nindependent = true\ncheck-scope = true\n"
      "[[packages]]\npath = \"./packages/vite/\"\ntag-prefix = \"v\"\n"
      "[[packages]]\npath = \"apps/web\"\nname = \"@org/web\"\n"
      "scope = \"web\"\n",
      ".git-cmt.toml");
  ASSERT_TRUE(std::holds_alternative<Convention>(read));
  const WorkspaceRules& rules = std::get<Convention>(read).workspace;
  EXPECT_TRUE(rules.independent);
  EXPECT_TRUE(rules.check_scope);
  // rules.file holds the name passed to ParseConvention.
  EXPECT_EQ(rules.file, ".git-cmt.toml");
  ASSERT_EQ(rules.packages.size(), 2U);
  // The path is normalised: "./packages/vite/" loses its leading "./" and final '/'. For the same
  // reason, "./packages/ui/" counts as a duplicate of "packages/ui" in BrokenFiles.
  EXPECT_EQ(rules.packages[0].path, "packages/vite");
  EXPECT_EQ(rules.packages[0].tag_prefix, "v");
  // An absent name stays nullopt rather than becoming an empty string.
  EXPECT_EQ(rules.packages[0].name, std::nullopt);
  EXPECT_EQ(rules.packages[0].line, 5U);
  EXPECT_EQ(rules.packages[0].column, 8U);
  EXPECT_EQ(rules.packages[1].name, "@org/web");
  EXPECT_EQ(rules.packages[1].scope, "web");
  // The default has both flags off and no packages.
  const WorkspaceRules& none = DefaultConvention().workspace;
  EXPECT_FALSE(none.independent || none.check_scope);
  EXPECT_TRUE(none.packages.empty());
}

TEST(ParseConvention, InlineTablesAndOthersWithValues) {
  // An inline array of types replaces the default types wholesale. An inline scope table without
  // `required` leaves it true, as the expected "required" line shows.
  EXPECT_EQ(Describe(Read("types = [{name = \"x\", description = \"叉\"}]\n"
                          "scope = {values = [\"a\"], others = false}\n")),
            "type x | 叉 |  | 0\nrequired\nscope a\nno others\n"
            "max-length none\n");
}

// Characters outside ASCII where white space may stand: toml++ 3.3.0 alone
// reaches __builtin_unreachable() for some of them (U+00E9, U+00B7,
// U+FEBB), which the sanitizers' builds report.
TEST(ParseConvention, CharactersWhereWhiteSpaceMayStand) {
  // In a multi-line basic string, a '\' at the end of a line drops the newline and the spaces that
  // follow, so the description starts at "·". Non-ASCII bytes inside strings are kept as they are.
  const Convention convention = Read(
      "[[types]]\n"
      "name = \"x\"\n"
      "description = \"\"\"\\\n"
      "  \u00b7 café \xef\xba\xbb\"\"\"\n"
      "[scope]\n"
      "values = [\"x\u00a0é\", \"界面\"]  # 范围\n");
  ASSERT_EQ(convention.types.size(), 1U);
  ASSERT_EQ(convention.scopes.size(), 2U);
  EXPECT_EQ(convention.types[0].Description, "\u00b7 café \xef\xba\xbb");
  // A no-break space inside a scope is accepted, because only whitespace at a scope's start or end
  // is refused.
  EXPECT_EQ(convention.scopes[0], "x\u00a0é");
  // Outside strings, the same characters are refused as invalid TOML, both as a bare key and after
  // a value on its line. Only the fixed prefix of the diagnostic is checked, not the parser's
  // wording.
  for (std::string_view text :
       {"é = 1\n", "\xef\xba\xbb = 1\n", "[scope]\nrequired = true \u00b7\n"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Diagnostic(text).find(": 错误: 不是有效的 TOML：") !=
                std::string::npos)
        << Diagnostic(text);
  }
}

// Each case gives a file and the one diagnostic it must produce. Positions point at the offending
// value or key; for example, in "max-length = 50" the value 50 is at column 14.
TEST(ParseConvention, BrokenFiles) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  } cases[] = {
      {"not TOML", "[scope\nrequired = true\n",
       "../.git-cmt.toml:1:7: 错误: 不是有效的 TOML："},
      {"a key given twice", "[header]\nmax-length = 50\nmax-length = 60\n",
       "../.git-cmt.toml:3:14: 错误: 不是有效的 TOML："},
      {"not UTF-8", "# \xff\n",
       "../.git-cmt.toml:1:2: 错误: 不是有效的 TOML："},
      {"unknown key at the top", "[scope]\n[headers]\nmax-length = 72\n",
       "../.git-cmt.toml:2:2: 错误: 未知的键 \"headers\"，顶层可用的键为 "
       "types、scope、header、workspace、packages"},
      {"unknown key of a type",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\ncolour = \"red\"\n",
       "../.git-cmt.toml:4:1: 错误: 未知的键 \"colour\"，[[types]] "
       "中可用的键为 name、description、changelog、bump"},
      {"unknown key of the scope", "[scope]\nvalue = [\"a\"]\n",
       "../.git-cmt.toml:2:1: 错误: 未知的键 \"value\"，[scope] "
       "中可用的键为 required、values、others"},
      {"unknown key of the header", "[header]\n\"max length\" = 72\n",
       "../.git-cmt.toml:2:1: 错误: 未知的键 \"max length\"，[header] "
       "中可用的键为 max-length"},
      {"the first problem in the file's order",
       "[scope]\nvalues = [\"\"]\nrequired = 1\n",
       "../.git-cmt.toml:2:11: 错误: 范围不能为空"},
      {"types not an array", "types = \"feat\"\n",
       "../.git-cmt.toml:1:9: 错误: types 应为数组，而不是字符串"},
      {"a type not a table", "types = [\"feat\"]\n",
       "../.git-cmt.toml:1:10: 错误: types 的元素应为表，而不是字符串"},
      {"no types", "types = []\n",
       "../.git-cmt.toml:1:9: 错误: types 不能为空：至少要有一个类型"},
      {"a type without a name", "[[types]]\ndescription = \"叉\"\n",
       "../.git-cmt.toml:1:1: 错误: 类型缺少 name"},
      {"a type without a description", "[[types]]\nname = \"x\"\n",
       "../.git-cmt.toml:1:1: 错误: 类型缺少 description"},
      {"a name not a string", "[[types]]\nname = 1\ndescription = \"叉\"\n",
       "../.git-cmt.toml:2:8: 错误: types.name 应为字符串，而不是整数"},
      {"an empty name", "[[types]]\nname = \"\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:2:8: 错误: 类型名不能为空"},
      {"a name with a space",
       "[[types]]\nname = \"fe at\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:2:8: 错误: 类型名 \"fe at\" 只能由 ASCII "
       "字母、数字、'-' 和 '_' 组成"},
      {"a name with a colon",
       "[[types]]\nname = \"feat:\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:2:8: 错误: 类型名 \"feat:\" 只能由 ASCII "
       "字母、数字、'-' 和 '_' 组成"},
      {"a name outside ASCII",
       "[[types]]\nname = \"功能\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:2:8: 错误: 类型名 \"功能\" 只能由 ASCII "
       "字母、数字、'-' 和 '_' 组成"},
      {"a name given twice",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\n"
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:5:8: 错误: 类型 \"x\" 重复出现"},
      {"a name given twice in another case",
       "[[types]]\nname = \"feat\"\ndescription = \"叉\"\n"
       "[[types]]\nname = \"Feat\"\ndescription = \"叉\"\n",
       "../.git-cmt.toml:5:8: 错误: 类型 \"Feat\" 与前面的 \"feat\" "
       "重复（类型名不分大小写）"},
      {"an empty description", "[[types]]\nname = \"x\"\ndescription = \"\"\n",
       "../.git-cmt.toml:3:15: 错误: types.description 不能为空"},
      {"a blank description",
       "[[types]]\nname = \"x\"\ndescription = \" \\u3000\"\n",
       "../.git-cmt.toml:3:15: 错误: types.description 不能为空"},
      {"an empty changelog title",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nchangelog = \"\"\n",
       "../.git-cmt.toml:4:13: 错误: types.changelog "
       "不能为空：不列入更新日志的类型省去 changelog"},
      {"a changelog title not a string",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nchangelog = false\n",
       "../.git-cmt.toml:4:13: 错误: types.changelog 应为字符串，而不是布尔值"},
      {"a major bump",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nbump = \"major\"\n",
       "../.git-cmt.toml:4:8: 错误: types.bump 应为 \"minor\" 或 "
       "\"patch\"，而不是 \"major\""},
      {"a bump in capitals",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nbump = \"Minor\"\n",
       "../.git-cmt.toml:4:8: 错误: types.bump 应为 \"minor\" 或 "
       "\"patch\"，而不是 \"Minor\""},
      {"scope not a table", "scope = [\"a\"]\n",
       "../.git-cmt.toml:1:9: 错误: scope 应为表，而不是数组"},
      {"required not a boolean", "[scope]\nrequired = \"yes\"\n",
       "../.git-cmt.toml:2:12: 错误: scope.required 应为布尔值，而不是字符串"},
      {"others not a boolean", "[scope]\nothers = 0\n",
       "../.git-cmt.toml:2:10: 错误: scope.others 应为布尔值，而不是整数"},
      {"values not an array", "[scope]\nvalues = \"a, b\"\n",
       "../.git-cmt.toml:2:10: 错误: scope.values 应为数组，而不是字符串"},
      {"a scope not a string", "[scope]\nvalues = [\"a\", 1.5]\n",
       "../.git-cmt.toml:2:16: 错误: scope.values "
       "的元素应为字符串，而不是浮点数"},
      {"an empty scope", "[scope]\nvalues = [\"a\", \"\"]\n",
       "../.git-cmt.toml:2:16: 错误: 范围不能为空"},
      {"a scope given twice", "[scope]\nvalues = [\"界面\", \"界面\"]\n",
       "../.git-cmt.toml:2:17: 错误: 范围 \"界面\" 重复出现"},
      {"a scope holding a parenthesis", "[scope]\nvalues = [\"a)b\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a)b\" 不能含有 ')'"},
      // A listed scope is one the dialogue writes and the check takes: none
      // that would break the header or be read with another scope, and no
      // number, which the dialogue takes as a position in the list.
      {"a scope with a space at its end",
       "[scope]\nvalues = [\"ui\", \"api \"]\n",
       "../.git-cmt.toml:2:17: 错误: 范围 \"api \" "
       "的首尾有空白，范围的首尾不能有空白"},
      {"a scope with a space at its start",
       "[scope]\nvalues = [\"\\u3000界面\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"\\u3000界面\" "
       "的首尾有空白，范围的首尾不能有空白"},
      {"a scope with a line break", "[scope]\nvalues = [\"a\\nb\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a\\nb\" 不能含有控制字符或换行"},
      {"a scope with a tab", "[scope]\nvalues = [\"a\\tb\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a\\tb\" 不能含有控制字符或换行"},
      {"a scope with an escape", "[scope]\nvalues = [\"a\\u001b[31mb\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a\\x1b[31mb\" "
       "不能含有控制字符或换行"},
      {"a scope with a line separator", "[scope]\nvalues = [\"a\\u2028b\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a\\u2028b\" "
       "不能含有控制字符或换行"},
      {"a scope holding an opening parenthesis",
       "[scope]\nvalues = [\"a(b\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a(b\" 不能含有 '('"},
      {"a scope holding a colon", "[scope]\nvalues = [\"a:b\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a:b\" 不能含有 ':'"},
      {"a scope that breaks the header", "[scope]\nvalues = [\"a): b\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"a): b\" 不能含有 ')'"},
      {"a scope of digits", "[scope]\nvalues = [\"2\", \"cli\"]\n",
       "../.git-cmt.toml:2:11: 错误: 范围 \"2\" "
       "不能是数字：对话把数字当作列表中的编号"},
      {"a scope of a signed number", "[scope]\nvalues = [\"cli\", \"-1\"]\n",
       "../.git-cmt.toml:2:18: 错误: 范围 \"-1\" "
       "不能是数字：对话把数字当作列表中的编号"},
      {"a changelog title of the breaking changes",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nchangelog = "
       "\"不兼容的变动\"\n",
       "../.git-cmt.toml:4:13: 错误: types.changelog 不能为 "
       "\"不兼容的变动\"：更新日志自己的一节已用这个标题"},
      {"a changelog title of the reverts",
       "[[types]]\nname = \"x\"\ndescription = \"叉\"\nchangelog = \"撤销\"\n",
       "../.git-cmt.toml:4:13: 错误: types.changelog 不能为 "
       "\"撤销\"：更新日志自己的一节已用这个标题"},
      {"no scope is allowed but none",
       "[scope]\nrequired = false\nothers = false\n",
       "../.git-cmt.toml:3:10: 错误: 不许 values 之外的范围时，scope.values "
       "不能为空：不写范围就省去 values 和 others，或把 others 设为 true"},
      {"no scope can be written", "[scope]\nrequired = true\nothers = false\n",
       "../.git-cmt.toml:3:10: 错误: 范围必填又不许 values "
       "之外的范围时，scope.values 不能为空"},
      {"header not a table", "header = 72\n",
       "../.git-cmt.toml:1:10: 错误: header 应为表，而不是整数"},
      {"max-length not an integer", "[header]\nmax-length = \"72\"\n",
       "../.git-cmt.toml:2:14: 错误: header.max-length 应为整数，而不是字符串"},
      {"max-length a date", "[header]\nmax-length = 2024-01-01\n",
       "../.git-cmt.toml:2:14: 错误: header.max-length 应为整数，而不是日期"},
      // "refactor-all(x): " and one character of description make 18.
      {"max-length leaving a type no room",
       "[[types]]\nname = \"refactor-all\"\ndescription = \"叉\"\n"
       "[header]\nmax-length = 17\n",
       "../.git-cmt.toml:5:14: 错误: header.max-length 为 17，容不下类型 "
       "\"refactor-all\" 的头部（至少 18 个字符）"},
      {"max-length under 10", "[header]\nmax-length = 9\n",
       "../.git-cmt.toml:2:14: 错误: header.max-length 至少为 10，而不是 9"},
      {"max-length negative", "[header]\nmax-length = -100\n",
       "../.git-cmt.toml:2:14: 错误: header.max-length 至少为 10，而不是 -100"},
      {"unknown key of the workspace", "[workspace]\nfixed = true\n",
       "../.git-cmt.toml:2:1: 错误: 未知的键 \"fixed\"，[workspace] "
       "中可用的键为 independent、check-scope"},
      {"check-scope not a boolean", "[workspace]\ncheck-scope = \"yes\"\n",
       "../.git-cmt.toml:2:15: 错误: workspace.check-scope 应为布尔值，而不是"
       "字符串"},
      {"packages not an array of tables", "packages = [\"a\"]\n",
       "../.git-cmt.toml:1:13: 错误: packages 的元素应为表，而不是字符串"},
      {"unknown key of a package",
       "[[packages]]\npath = \"a\"\nprefix = \"v\"\n",
       "../.git-cmt.toml:3:1: 错误: 未知的键 \"prefix\"，[[packages]] "
       "中可用的键为 path、name、scope、tag-prefix"},
      {"a package without a path", "[[packages]]\nname = \"a\"\n",
       "../.git-cmt.toml:1:1: 错误: [[packages]] 缺少 path：包所在的目录"},
      {"a path not a string", "[[packages]]\npath = [\"a\"]\n",
       "../.git-cmt.toml:2:8: 错误: packages.path 应为字符串，而不是数组"},
      {"a path above the top", "[[packages]]\npath = \"a/../../b\"\n",
       "../.git-cmt.toml:2:8: 错误: 包的路径 \"a/../../b\" 不在仓库顶层之下："
       "应为相对于顶层的目录，如 \"packages/ui\""},
      {"an absolute path", "[[packages]]\npath = \"/srv/ui\"\n",
       "../.git-cmt.toml:2:8: 错误: 包的路径 \"/srv/ui\" 不在仓库顶层之下："
       "应为相对于顶层的目录，如 \"packages/ui\""},
      {"the top as a path", "[[packages]]\npath = \"./\"\n",
       "../.git-cmt.toml:2:8: 错误: 包的路径 \"./\" 不在仓库顶层之下："
       "应为相对于顶层的目录，如 \"packages/ui\""},
      {"a path given twice",
       "[[packages]]\npath = \"packages/ui\"\n[[packages]]\npath = "
       "\"./packages/ui/\"\n",
       "../.git-cmt.toml:4:8: 错误: 包的路径 \"./packages/ui/\" 重复出现"},
      {"a name given twice",
       "[[packages]]\npath = \"a\"\nname = \"x\"\n[[packages]]\npath = "
       "\"b\"\nname = \"x\"\n",
       "../.git-cmt.toml:6:8: 错误: 包名 \"x\" 与前面 a 的包相同"},
      {"a scope given twice",
       "[[packages]]\npath = \"a\"\nscope = \"x\"\n[[packages]]\npath = "
       "\"b\"\nscope = \"x\"\n",
       "../.git-cmt.toml:6:9: 错误: 包的范围 \"x\" 与前面 a 的包相同"},
      {"a tag prefix given twice",
       "[[packages]]\npath = \"a\"\ntag-prefix = \"v\"\n[[packages]]\npath "
       "= \"b\"\ntag-prefix = \"v\"\n",
       "../.git-cmt.toml:6:14: 错误: 包的标签前缀 \"v\" 与前面 a 的包相同"},
      {"a package scope of digits",
       "[[packages]]\npath = \"a\"\nscope = \"7\"\n",
       "../.git-cmt.toml:3:9: 错误: 范围 \"7\" "
       "不能是数字：对话把数字当作列表中的"
       "编号"},
      {"an empty package name", "[[packages]]\npath = \"a\"\nname = \" \"\n",
       "../.git-cmt.toml:3:8: 错误: packages.name 不能为空"},
  };
  // The cases run in one test, and SCOPED_TRACE names which one failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = Diagnostic(c.text);
    // After "不是有效的 TOML：" come the parser's own words.
    if (c.want.ends_with("TOML：")) {
      EXPECT_TRUE(got.starts_with(c.want)) << got;
      EXPECT_GT(got.size(), c.want.size()) << got;
    } else {
      EXPECT_EQ(got, c.want);
    }
    // Every diagnostic is a single line, including those that quote a scope: a line break inside a
    // scope is shown escaped as "a\nb".
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
  }
}

// A team may list scopes and types by the hundred thousand: reading them,
// and telling one that is not listed, takes time in proportion.
TEST(ParseConvention, HundredsOfThousandsOfScopesAndTypes) {
  // The scopes are s0 to s99999, and the types t0 to t49999.
  constexpr int kCount = 100000;
  constexpr int kTypes = 50000;
  // `others = false` makes the listed values the only scopes allowed, so ScopeAllowed below has to
  // search the list. The loop leaves a comma after the last element, which TOML arrays permit.
  std::string text = "[scope]\nothers = false\nvalues = [";
  for (int i = 0; i < kCount; ++i) text += "\"s" + std::to_string(i) + "\",";
  text += "]\n";
  for (int i = 0; i < kTypes; ++i) {
    text += "[[types]]\nname = \"t" + std::to_string(i) +
            "\"\ndescription = \"d\"\n";
  }
  // Read reports any failure itself. The size checks then stop the test before lookups on a short
  // list.
  const Convention convention = Read(text);
  ASSERT_EQ(convention.scopes.size(), size_t{kCount});
  ASSERT_EQ(convention.types.size(), size_t{kTypes});
  // s99999 is the last scope listed, and s100000 is one past the end.
  EXPECT_TRUE(convention.ScopeAllowed("s99999"));
  EXPECT_FALSE(convention.ScopeAllowed("s100000"));
  // A diagnostic names twenty and counts the rest.
  EXPECT_EQ(ScopeNotListed("x", {convention.scopes.begin(),
                                 convention.scopes.begin() + 21}),
            "范围 'x' 不在 .git-cmt.toml 列出的范围中：s0、s1、s2、s3、s4、s5、"
            "s6、s7、s8、s9、s10、s11、s12、s13、s14、s15、s16、s17、s18、"
            "s19…（还有 1 个）");
  // With all 100000 scopes, twenty are named and 100000 − 20 = 99980 are counted.
  EXPECT_TRUE(ScopeNotListed("x", convention.scopes)
                  .ends_with("s19…（还有 99980 个）"));
  // The last of many duplicates is still found.
  text += "[[types]]\nname = \"T49999\"\ndescription = \"d\"\n";
  EXPECT_EQ(Diagnostic(text),
            "../.git-cmt.toml:" + std::to_string(3 * kTypes + 5) +
                ":8: 错误: 类型 \"T49999\" 与前面的 \"t49999\" "
                "重复（类型名不分大小写）");
}

}  // namespace
}  // namespace gitcmt
