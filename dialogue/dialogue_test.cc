#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace gitcmt {
namespace {

// Hands out scripted chunks, one per read, then the end of input (or a
// failed read). A chunk larger than the reader asks for is split.
class ScriptedSource : public ByteSource {
 public:
  explicit ScriptedSource(std::vector<std::string> chunks,
                          bool terminal = false, bool fail_at_end = false)
      : chunks_(chunks.begin(), chunks.end()),
        terminal_(terminal),
        fail_at_end_(fail_at_end) {}

  long Read(char* buffer, size_t size) override {
    ++reads;
    if (chunks_.empty()) return fail_at_end_ ? -1 : 0;
    std::string& chunk = chunks_.front();
    size_t n = std::min(size, chunk.size());
    std::memcpy(buffer, chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) chunks_.pop_front();
    return static_cast<long>(n);
  }
  bool IsTerminal() const override { return terminal_; }

  int reads = 0;

 private:
  std::deque<std::string> chunks_;
  bool terminal_;
  bool fail_at_end_;
};

std::vector<std::string> ReadAll(StdinReader& reader, int lines) {
  std::vector<std::string> got;
  std::string line;
  for (int i = 0; i < lines; ++i) {
    bool fed = reader.ReadLine(line);
    got.push_back(line + (fed ? "|LF" : "|END"));
  }
  return got;
}

TEST(StdinReader, SplitsLinesAcrossChunks) {
  const std::string big(10000, 'x');
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    std::vector<std::string> want;
  } cases[] = {
      {"typed ahead", {"1\ncore\nmsg\n"}, {"1|LF", "core|LF", "msg|LF"}},
      {"split mid-line", {"co", "re\nm", "sg\n"}, {"core|LF", "msg|LF"}},
      {"split inside a character",
       {"\xE6", "\x98", "\xAF\n"},
       {"\xE6\x98\xAF|LF", "|END"}},
      {"last line without feed", {"a\nb"}, {"a|LF", "b|END", "|END"}},
      {"nothing at all", {}, {"|END", "|END"}},
      {"empty lines", {"\n\n"}, {"|LF", "|LF", "|END"}},
      {"longer than the buffer", {big + "\nnext\n"}, {big + "|LF", "next|LF"}},
      {"feed at the buffer edge",
       {std::string(4095, 'y') + "\n" + "z\n"},
       {std::string(4095, 'y') + "|LF", "z|LF"}},
      {"feed just past the buffer edge",
       {std::string(4096, 'y') + "\nz"},
       {std::string(4096, 'y') + "|LF", "z|END"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.chunks);
    StdinReader reader(source);
    EXPECT_EQ(ReadAll(reader, static_cast<int>(c.want.size())), c.want);
  }
}

TEST(StdinReader, EndOfPipeIsForGood) {
  ScriptedSource source({"a"});
  StdinReader reader(source);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(reader.Ended());
  int reads = source.reads;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(source.reads, reads) << "an ended pipe is not read again";
}

TEST(StdinReader, EndOfTerminalOnlyEndsTheAnswer) {
  ScriptedSource source({}, /*terminal=*/true);
  StdinReader reader(source);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_FALSE(reader.Ended());
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(source.reads, 2) << "a terminal is read again";
}

TEST(StdinReader, FailedReadEndsForGoodEvenOnATerminal) {
  ScriptedSource source({"par"}, /*terminal=*/true, /*fail_at_end=*/true);
  StdinReader reader(source);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "par");
  EXPECT_TRUE(reader.Ended());
}

constexpr char kList[] =
    "[1] feat:\t新的功能\n"
    "[2] fix:\t修补错误\n"
    "[3] docs:\t文档修改\n"
    "[4] style:\t格式变化\n"
    "[5] refactor:\t重构代码\n"
    "[6] perf:\t性能提高\n"
    "[7] test:\t测试用例\n"
    "[8] chore:\t构建变动\n";
constexpr char kTypeQuestion[] = "选择或输入一个提交类型(必填): ";

TEST(InputType, ChoosesByNumberOrName) {
  struct Case {
    std::string answer;
    std::string_view want;
  } cases[] = {
      {"1", "feat"},
      {"3", "docs"},
      {" 3 ", "docs"},
      {"+2", "fix"},
      {"02", "fix"},
      {"8", "chore"},
      {"0000000000000000000000005", "refactor"},
      {"refactor", "refactor"},
      {"\tchore\r", "chore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScriptedSource source({c.answer + "\n"});
    StdinReader reader(source);
    std::ostringstream out;
    const CommitType* type = InputType(reader, out);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name, c.want);
    EXPECT_EQ(out.str(), std::string(kList) + kTypeQuestion + "\n");
  }
}

TEST(InputType, RejectedAnswerBringsListAndQuestionBack) {
  const std::string once = std::string(kList) + kTypeQuestion + "\n";
  for (std::string rejected :
       {"0", "9", "-1", "-0", "+", "1.0", "Feat", "fea", "", "   ", "1 2",
        "99999999999999999999999999", "-99999999999999999999999"}) {
    SCOPED_TRACE(rejected);
    ScriptedSource source({rejected + "\nfix\n"});
    StdinReader reader(source);
    std::ostringstream out;
    const CommitType* type = InputType(reader, out);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name, "fix");
    EXPECT_EQ(out.str(), once + once);
  }
}

TEST(InputType, GivesUpWhenInputEndsForGood) {
  const std::string once = std::string(kList) + kTypeQuestion + "\n";
  struct Case {
    std::string input;
    int times_asked;
  } cases[] = {{"", 1}, {"zz", 1}, {"zz\n", 2}, {"zz\n\n", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScriptedSource source({c.input});
    StdinReader reader(source);
    std::ostringstream out;
    EXPECT_EQ(InputType(reader, out), nullptr);
    std::string want;
    for (int i = 0; i < c.times_asked; ++i) want += once;
    EXPECT_EQ(out.str(), want);
  }
}

TEST(InputType, LastLineWithoutFeedCounts) {
  ScriptedSource source({"docs"});
  StdinReader reader(source);
  std::ostringstream out;
  const CommitType* type = InputType(reader, out);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Name, "docs");
}

constexpr char kScope[] = "说明本次提交的影响范围(必填): ";
constexpr char kSubject[] = "对本次提交进行简短描述(必填): ";
constexpr char kBody[] = "对本次提交进行完整描述(选填): ";
constexpr char kBreaking[] =
    "如果当前代码版本与上一版本不兼容, "
    "对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr char kCloses[] =
    "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

TEST(TextQuestions, AskInTurnThroughOneReader) {
  const std::string long_answer(10000, 'b');
  ScriptedSource source({"core\r\n", "  fix login  page\t\n",
                         long_answer + "\n", "\xE3\x80\x80\n", "#12"});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputScope(reader, out), "core");
  EXPECT_EQ(InputSubject(reader, out), "fix login  page");
  EXPECT_EQ(InputBody(reader, out), long_answer);
  EXPECT_EQ(InputBreakingChange(reader, out), std::nullopt);
  EXPECT_EQ(InputCloses(reader, out), "#12");
  EXPECT_EQ(out.str(), std::string(kScope) + "\n" + kSubject + "\n" + kBody +
                           "\n" + kBreaking + "\n" + kCloses + "\n");
}

TEST(TextQuestions, RequiredQuestionAsksAgainAfterBlankAnswers) {
  ScriptedSource source({"\n \t\n\xE3\x80\x80\nui\n"});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputScope(reader, out), "ui");
  std::string once = std::string(kScope) + "\n";
  EXPECT_EQ(out.str(), once + once + once + once);
}

TEST(TextQuestions, RequiredQuestionGivesUpWhenInputEndsForGood) {
  ScriptedSource source({"\n  "});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputSubject(reader, out), std::nullopt);
  EXPECT_EQ(out.str(), std::string(kSubject) + "\n" + kSubject + "\n");
  EXPECT_EQ(InputSubject(reader, out), std::nullopt);
}

TEST(TextQuestions, RequiredQuestionOnATerminalWaitsThroughEndOfInput) {
  // read() returns 0 for the end-of-input key and later reads wait again.
  class TerminalSource : public ByteSource {
   public:
    long Read(char* buffer, size_t) override {
      if (++reads < 3) return 0;
      std::memcpy(buffer, "api\n", 4);
      return 4;
    }
    bool IsTerminal() const override { return true; }
    int reads = 0;
  } source;
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputScope(reader, out), "api");
  std::string once = std::string(kScope) + "\n";
  EXPECT_EQ(out.str(), once + once + once);
}

TEST(TextQuestions, OptionalQuestionsAreAbsentAtEndOfInput) {
  ScriptedSource source({});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputBody(reader, out), std::nullopt);
  EXPECT_EQ(InputBreakingChange(reader, out), std::nullopt);
  EXPECT_EQ(InputCloses(reader, out), std::nullopt);
  EXPECT_EQ(out.str(),
            std::string(kBody) + "\n" + kBreaking + "\n" + kCloses + "\n");
}

TEST(TextQuestions, AnswerBytesAreKeptAsTyped) {
  const std::string odd("a\0b\xFF\xE2\x80\x8B", 7);
  ScriptedSource source({" " + odd + " \n"});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputScope(reader, out), odd);
}

}  // namespace
}  // namespace gitcmt
