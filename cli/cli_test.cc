// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace gitcmt {
namespace {

// The listing ParseOptions writes for the program "git-cmt", compared byte for byte. Options
// appear in byte order of their names, so "-S" comes before the lower-case ones. "-S" keeps its
// help on the same line after a tab, and every other option puts it on the next line after four
// spaces and a tab. A string option such as -check shows the back-quoted word of its help text as
// its value name. -h and -help are accepted but not listed.
const std::string kUsage =
    "Usage of git-cmt:\n"
    "  -S\t对commit进行签名\n"
    "  -amend\n"
    "    \t覆盖上次提交信息\n"
    "  -author\n"
    "    \t关于本软件开发者\n"
    "  -bump\n"
    "    \t发布新版本：更新 CHANGELOG.md，提交并打上版本标签\n"
    "  -changelog 文件\n"
    "    \t把按约定生成的更新日志写入 文件（- 为标准输出）\n"
    "  -check 文件\n"
    "    \t检查 文件 中的提交信息是否符合约定\n"
    "  -check-range 范围\n"
    "    \t检查 范围 内每个提交的提交信息是否符合约定\n"
    "  -init\n"
    "    \t在仓库顶层写出 .git-cmt.toml，写明当前的约定供团队修改\n"
    "  -next-version\n"
    "    \t打印按约定算出的下一个版本号\n"
    "  -notes 版本\n"
    "    \t把 版本 这一版的更新说明写到标准输出，供发布页使用\n"
    "  -package 包\n"
    "    \t让发布模式只看工作区中的 包：它的提交、标签和更新日志\n"
    "  -pre 标识\n"
    "    \t发布预发布版本，版本号后加上 标识 和序号，如 v1.4.0-rc.1\n"
    "  -retry\n"
    "    \t用上次未能提交的提交信息重新提交\n";

// The options that are set, in a fixed order, and what goes to git after
// "|": "amend S check=x | -a b".
std::string Describe(const ParsedCommandLine& parsed) {
  // The words come in a fixed order, whatever order the command line used, so the table can
  // compare plain strings. For example, {"-author", "-amend", "-S"} gives "amend S author".
  const Options& o = parsed.options;
  std::string text;
  // Joins the words with single spaces, so the first word gets no leading space and an empty parse
  // stays "".
  auto add = [&text](std::string_view word) {
    if (!text.empty()) text += ' ';
    text += word;
  };
  if (o.amend) add("amend");
  if (o.S) add("S");
  if (o.author) add("author");
  // A string option shows its value after "=" even when that value is empty, so "-check=" gives
  // "check=" and is told apart from an absent option.
  if (o.check) add("check=" + *o.check);
  if (o.check_range) add("check-range=" + *o.check_range);
  if (o.init) add("init");
  if (o.retry) add("retry");
  if (o.changelog) add("changelog=" + *o.changelog);
  if (o.next_version) add("next-version");
  if (o.bump) add("bump");
  if (o.pre) add("pre=" + *o.pre);
  if (o.notes) add("notes=" + *o.notes);
  if (o.package) add("package=" + *o.package);
  // "|" is added only when git_args is non-empty. A lone "--" is consumed and gives "", while
  // {"--", "--"} passes the second "--" on and gives "| --".
  if (!parsed.git_args.empty()) {
    add("|");
    for (const std::string& arg : parsed.git_args) add(arg);
  }
  return text;
}

// Each case runs ParseOptions with the program "git-cmt" and checks the exit status and the exact
// error text. It checks the options and git arguments only when the parse does not end the run.
TEST(ParseOptions, Table) {
  // status is empty when the run goes on, 0 after a usage request and 2 after an option error. err
  // is the whole text expected on the error stream, including the usage listing.
  struct Case {
    std::vector<std::string_view> args;
    std::string want;
    std::optional<int> status;
    std::string err;
  } cases[] = {
      {{}, "", {}, ""},
      {{"-amend"}, "amend", {}, ""},
      {{"--amend"}, "amend", {}, ""},
      {{"-S"}, "S", {}, ""},
      {{"-author", "-amend", "-S"}, "amend S author", {}, ""},
      // What follows the options is for git commit, from the first
      // argument that is not one on.
      {{"-S", "-amend", "extra", "words"}, "amend S | extra words", {}, ""},
      {{"-amend", "false"}, "amend | false", {}, ""},
      {{"-amend", "-", "-S"}, "amend | - -S", {}, ""},
      {{"-amend", "--", "-S", "-x"}, "amend | -S -x", {}, ""},
      {{"--", "--"}, "| --", {}, ""},
      {{"words", "-S"}, "| words -S", {}, ""},
      {{"-amend=false"}, "", {}, ""},
      {{"-amend", "-amend=0"}, "", {}, ""},
      {{"--S=True", "-amend=t", "-author=FALSE"}, "amend S", {}, ""},
      {{"-amend=1", "-S=T", "-author=TRUE"}, "amend S author", {}, ""},
      {{"-S=true", "-amend=f", "-author=F"}, "S", {}, ""},
      {{"-retry", "-S", "--", "-a"}, "S retry | -a", {}, ""},
      // A string option takes "=value" or the next argument, whatever it
      // is; the last one given counts.
      {{"-check", "msg"}, "check=msg", {}, ""},
      {{"--check=-"}, "check=-", {}, ""},
      {{"-check", "-amend"}, "check=-amend", {}, ""},
      {{"-check="}, "check=", {}, ""},
      {{"-check", "a", "-check", "b"}, "check=b", {}, ""},
      {{"-check-range", "main..HEAD"}, "check-range=main..HEAD", {}, ""},
      {{"-check", "x", "-check-range", "y", "-retry", "-author"},
       "author check=x check-range=y retry",
       {},
       ""},
      {{"-changelog", "CHANGELOG.md"}, "changelog=CHANGELOG.md", {}, ""},
      {{"--changelog=-"}, "changelog=-", {}, ""},
      {{"-next-version"}, "next-version", {}, ""},
      {{"-bump", "-S"}, "S bump", {}, ""},
      {{"-pre", "rc", "-bump"}, "bump pre=rc", {}, ""},
      {{"-next-version", "--pre=beta-2"}, "next-version pre=beta-2", {}, ""},
      {{"-notes", "v1.4.0"}, "notes=v1.4.0", {}, ""},
      {{"-package", "ui", "-bump"}, "bump package=ui", {}, ""},
      {{"-next-version", "--package=@org/ui"},
       "next-version package=@org/ui",
       {},
       ""},
      {{"--init"}, "init", {}, ""},
      {{"-init=false", "-S"}, "S", {}, ""},
      {{"-init", "-author", "-check", "x"}, "author check=x init", {}, ""},
      {{"-bump", "-next-version", "-changelog", "-", "-author"},
       "author changelog=- next-version bump",
       {},
       ""},
      {{"-h"}, "", 0, kUsage},
      {{"--help"}, "", 0, kUsage},
      {{"-help=no"}, "", 0, kUsage},
      {{"-S", "-h", "-x"}, "", 0, kUsage},
      {{"-x"}, "", 2, "flag provided but not defined: -x\n" + kUsage},
      {{"-s"}, "", 2, "flag provided but not defined: -s\n" + kUsage},
      {{"--Amend=1"},
       "",
       2,
       "flag provided but not defined: -Amend\n" + kUsage},
      {{"-amend=yes"},
       "",
       2,
       "invalid boolean value \"yes\" for -amend: parse error\n" + kUsage},
      {{"--S="},
       "",
       2,
       "invalid boolean value \"\" for -S: parse error\n" + kUsage},
      {{"-amend=\xE6\x98\xAF\n\"\xFF"},
       "",
       2,
       "invalid boolean value \"\xE6\x98\xAF\\n\\\"\\xff\" for -amend: "
       "parse error\n" +
           kUsage},
      {{"---amend"}, "", 2, "bad flag syntax: ---amend\n" + kUsage},
      {{"-=1"}, "", 2, "bad flag syntax: -=1\n" + kUsage},
      {{"--=x"}, "", 2, "bad flag syntax: --=x\n" + kUsage},
      {{"-amend", "-y", "-amend=bad"},
       "",
       2,
       "flag provided but not defined: -y\n" + kUsage},
      {{"-check"}, "", 2, "flag needs an argument: -check\n" + kUsage},
      {{"-S", "--check-range"},
       "",
       2,
       "flag needs an argument: -check-range\n" + kUsage},
      {{"-retry", "-check", "f"},
       "",
       2,
       "不能同时使用 -check 和 -retry\n" + kUsage},
      {{"-check-range", "r", "-check", "f"},
       "",
       2,
       "不能同时使用 -check 和 -check-range\n" + kUsage},
      {{"-check", "f", "--", "-a"},
       "",
       2,
       "-check 不接受其他参数: \"-a\"\n" + kUsage},
      {{"-check-range", "r", "path"},
       "",
       2,
       "-check-range 不接受其他参数: \"path\"\n" + kUsage},
      {{"-changelog"}, "", 2, "flag needs an argument: -changelog\n" + kUsage},
      {{"-bump", "-changelog", "-"},
       "",
       2,
       "不能同时使用 -changelog 和 -bump\n" + kUsage},
      {{"-next-version", "-retry"},
       "",
       2,
       "不能同时使用 -retry 和 -next-version\n" + kUsage},
      {{"-check", "f", "-bump"},
       "",
       2,
       "不能同时使用 -check 和 -bump\n" + kUsage},
      {{"-changelog", "-", "x"},
       "",
       2,
       "-changelog 不接受其他参数: \"x\"\n" + kUsage},
      {{"-next-version", "--", "-a"},
       "",
       2,
       "-next-version 不接受其他参数: \"-a\"\n" + kUsage},
      {{"-init", "-check-range", "r"},
       "",
       2,
       "不能同时使用 -check-range 和 -init\n" + kUsage},
      {{"-bump", "-init"}, "", 2, "不能同时使用 -init 和 -bump\n" + kUsage},
      {{"-init", "."}, "", 2, "-init 不接受其他参数: \".\"\n" + kUsage},
      {{"-bump", "-S", "v1.0.0"},
       "",
       2,
       "-bump 不接受其他参数: \"v1.0.0\"\n" + kUsage},
      {{"-notes", "v1.0.0", "-bump"},
       "",
       2,
       "不能同时使用 -bump 和 -notes\n" + kUsage},
      {{"-notes", "v1.0.0", "x"},
       "",
       2,
       "-notes 不接受其他参数: \"x\"\n" + kUsage},
      {{"-pre", "rc"},
       "",
       2,
       "-pre 只能与 -next-version 或 -bump 一起使用\n" + kUsage},
      {{"-package", "ui"},
       "",
       2,
       "-package 只能与 -changelog、-next-version、-bump 或 -notes "
       "一起使用\n" +
           kUsage},
      {{"-package", "ui", "-check", "m"},
       "",
       2,
       "-package 只能与 -changelog、-next-version、-bump 或 -notes "
       "一起使用\n" +
           kUsage},
      {{"-pre", "rc", "-changelog", "-"},
       "",
       2,
       "-pre 只能与 -next-version 或 -bump 一起使用\n" + kUsage},
      {{"-pre", "rc.1", "-bump"},
       "",
       2,
       "-pre 的标识 \"rc.1\" 无效：应为由字母、数字和 '-' 组成、"
       "不全是数字的一个标识\n" +
           kUsage},
      {{"-next-version", "-pre", "12"},
       "",
       2,
       "-pre 的标识 \"12\" 无效：应为由字母、数字和 '-' 组成、"
       "不全是数字的一个标识\n" +
           kUsage},
  };
  // SCOPED_TRACE tags each failure with the case's arguments, since every case shares the same
  // assertions.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::ostringstream err;
    ParsedCommandLine parsed = ParseOptions(c.args, "git-cmt", err);
    EXPECT_EQ(parsed.exit_status, c.status);
    EXPECT_EQ(err.str(), c.err);
    // After -h or an option error the parsed options are not compared: only the status and the
    // error text count.
    if (!c.status) {
      EXPECT_EQ(Describe(parsed), c.want);
    }
  }
}

// A byte source that is always at end of input. Every Read returns 0 and adds one to `reads`, so a
// test can tell whether the tool asked for answers at all. IsTerminal reports false.
class ClosedInput : public ByteSource {
 public:
  long Read(char*, size_t) override {
    ++reads;
    return 0;
  }
  bool IsTerminal() const override { return false; }
  int reads = 0;
};

// Everything a run leaves behind: its exit status, the text on each stream, and how many reads the
// closed input received.
struct RunOutput {
  int status;
  std::string out;
  std::string err;
  int reads;
};

// Runs the tool with no EditorOpener, so answers can come only from the closed input through the
// StdinReader. argc is taken from the vector's size, and no terminating null entry is added.
RunOutput RunWith(std::vector<const char*> argv) {
  ClosedInput input;
  StdinReader reader(input);
  std::ostringstream out;
  std::ostringstream err;
  int status =
      Run(static_cast<int>(argv.size()), argv.data(), reader, out, err);
  return {status, out.str(), err.str(), input.reads};
}

// Argument 0 is used exactly as invoked, full path included, to name the program in the listing.
// The listing goes to err, out stays empty, and nothing is read.
TEST(Run, UsageNamesTheProgramAsInvoked) {
  RunOutput run = RunWith({"/usr/local/bin/git-cmt", "-h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // Only the first line is compared, because the rest of the listing is the same as kUsage.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "Usage of /usr/local/bin/git-cmt:");
  EXPECT_EQ(run.reads, 0);
}

// An empty argument 0 is replaced by "git-cmt", so the whole listing equals kUsage.
TEST(Run, MissingArgumentZeroIsTheToolName) {
  RunOutput run = RunWith({"", "-h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kUsage);

  // With no argument vector at all there are no options: the dialogue runs.
  run = RunWith({});
  // With no arguments the dialogue starts, the input ends before the required type answer, and the
  // status is 1. Nothing goes to err, because the dialogue speaks on out.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
}

// An option error ends the run with status 2 before the dialogue starts, so nothing is read and
// nothing is written to out.
TEST(Run, OptionErrorReadsNothing) {
  RunOutput run = RunWith({"git-cmt", "-amend=yes"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.reads, 0);
}

// -author takes precedence over the other options given with it: only the notice is printed, with
// status 0 and no reads.
TEST(Run, AuthorNoticeOnly) {
  RunOutput run = RunWith({"git-cmt", "-author", "-amend", "-S"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.reads, 0);
  std::istringstream lines(run.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // The test checks the notice's shape rather than its full text: six lines, with rows of 40
  // hyphens as the second and fifth lines, and a non-empty last line.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_TRUE(got[0].starts_with("welcome to our website "));
  EXPECT_EQ(got[1], std::string(40, '-'));
  EXPECT_TRUE(got[2].starts_with("腾讯扣扣："));
  EXPECT_TRUE(got[3].starts_with("电子邮箱："));
  EXPECT_EQ(got[4], std::string(40, '-'));
  EXPECT_FALSE(got[5].empty());
  // The notice must end with a newline, which getline alone would not reveal.
  EXPECT_EQ(run.out.back(), '\n');
}

// With -S and the closed input, the type question is printed once, its first read returns 0, and
// the tool reports that nothing was committed and exits with 1. A single read shows it stops at
// the first end of input instead of asking again.
TEST(Run, EndOfInputCommitsNothing) {
  RunOutput run = RunWith({"git-cmt", "-S"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("选择或输入一个提交类型(必填): \n"
                        "输入已结束，未提交任何内容\n"));
  EXPECT_EQ(run.reads, 1);
}

}  // namespace
}  // namespace gitcmt
