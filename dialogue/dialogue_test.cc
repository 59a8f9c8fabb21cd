// SPDX-License-Identifier: MIT
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace gitcmt {
namespace {

// Hands out scripted chunks, one per read, then the end of input (or a
// failed read). A chunk larger than the reader asks for is split; an empty
// chunk is a read that returns 0, the end-of-input key on a terminal.
class ScriptedSource : public ByteSource {
 public:
  explicit ScriptedSource(std::vector<std::string> chunks,
                          bool terminal = false, bool fail_at_end = false)
      : chunks_(chunks.begin(), chunks.end()),
        terminal_(terminal),
        fail_at_end_(fail_at_end) {}

  long Read(char* buffer, size_t size) override {
    ++reads;
    asked.push_back(size);
    if (chunks_.empty()) return fail_at_end_ ? -1 : 0;
    const std::string& chunk = chunks_.front();
    size_t n = std::min(size, chunk.size() - offset_);
    std::memcpy(buffer, chunk.data() + offset_, n);
    offset_ += n;
    if (offset_ == chunk.size()) {
      chunks_.pop_front();
      offset_ = 0;
    }
    consumed += n;
    return static_cast<long>(n);
  }
  bool IsTerminal() const override { return terminal_; }

  int reads = 0;
  // The size of each read, in order, and the bytes handed out in all.
  std::vector<size_t> asked;
  size_t consumed = 0;

 private:
  std::deque<std::string> chunks_;
  size_t offset_ = 0;  // into the first chunk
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

// `size` bytes without a line feed that differ from their neighbours, so
// that a byte lost, doubled or moved shows.
std::string Pattern(size_t size) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + i % 89);
  return text;
}

// Cuts `text` into chunks of at most `size` bytes.
std::vector<std::string> Cut(const std::string& text, size_t size) {
  std::vector<std::string> chunks;
  for (size_t at = 0; at < text.size(); at += size) {
    chunks.push_back(text.substr(at, size));
  }
  return chunks;
}

constexpr size_t kMiB = size_t{1} << 20;

TEST(StdinReader, ReadsLongLinesWholeWhereverTheReadsEnd) {
  // A line that outgrows the buffer is read on with reads of as many bytes
  // as it holds, up to 1 MiB: its length is tried around each size at which
  // such a read ends, from a buffer edge or from inside the buffer, and
  // with the input handed out as asked, in pipe-sized pieces, in small
  // pieces and cut just before the line feed.
  const size_t lengths[] = {4095,         4096,     4097,        8191,
                            8192,         8193,     16383,       16384,
                            16385,        kMiB - 1, kMiB,        kMiB + 1,
                            2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1};
  for (size_t length : lengths) {
    for (std::string before : {"", "ab\n"}) {
      const std::string line = Pattern(length);
      const std::string text = before + line + "\nnext\nlast";
      const std::vector<std::string> want_before =
          before.empty() ? std::vector<std::string>{}
                         : std::vector<std::string>{"ab|LF"};
      struct Chunking {
        std::string name;
        std::vector<std::string> chunks;
      } chunkings[] = {
          {"as asked", {text}},
          {"64 KiB pieces", Cut(text, 65536)},
          {"1000-byte pieces", Cut(text, 1000)},
          {"cut before the feed", {before + line, "\nnext\nlast"}},
      };
      for (const Chunking& chunking : chunkings) {
        SCOPED_TRACE(std::to_string(length) + " bytes after \"" +
                     (before.empty() ? "" : "ab\\n") + "\", " + chunking.name);
        ScriptedSource source(chunking.chunks);
        StdinReader reader(source);
        std::vector<std::string> want = want_before;
        for (const char* rest : {"|LF", "next|LF", "last|END", "|END"}) {
          want.push_back(want.size() == want_before.size() ? line + rest
                                                           : rest);
        }
        // Compared by hand: a failure would print megabytes.
        const std::vector<std::string> got =
            ReadAll(reader, static_cast<int>(want.size()));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_TRUE(got[i] == want[i])
              << "line " << i << ": " << got[i].size() << " bytes, want "
              << want[i].size() << ", first difference at "
              << std::mismatch(got[i].begin(), got[i].end(), want[i].begin(),
                               want[i].end())
                         .first -
                     got[i].begin();
        }
        EXPECT_EQ(source.consumed, text.size());
      }
    }
  }
}

TEST(StdinReader, ShortLinesTakeTheInputOneBufferAtATime) {
  // Lines of 0 to 99 bytes, handed out as asked: after each line the reader
  // has taken the input up to the next multiple of the buffer's size, and
  // never more, since whatever follows is another program's.
  std::string text;
  std::vector<size_t> ends;
  for (size_t i = 0; text.size() < 5 * StdinReader::kBufferSize; ++i) {
    text += Pattern(i * 37 % 100) + "\n";
    ends.push_back(text.size());
  }
  ScriptedSource source({text});
  StdinReader reader(source);
  std::string line;
  for (size_t end : ends) {
    ASSERT_TRUE(reader.ReadLine(line));
    const size_t buffers =
        (end + StdinReader::kBufferSize - 1) / StdinReader::kBufferSize;
    ASSERT_EQ(source.consumed,
              std::min(buffers * StdinReader::kBufferSize, text.size()))
        << "after the line ending at byte " << end;
  }
  for (size_t size : source.asked) EXPECT_EQ(size, StdinReader::kBufferSize);
}

TEST(StdinReader, LongLineKeepsWhatItsLastReadBroughtForTheNextLines) {
  // A long line, then more than a buffer's worth of short lines: the last
  // read of the long line takes them too (it may: the line is long), and
  // they are handed out one per call without another read. Then the reads
  // are of the buffer's size again. The line is of 9000 bytes, and of 9 MiB,
  // which the reader holds in storage that it grows more than once on the
  // way, moving megabytes.
  for (size_t length : {size_t{9000}, 9 * kMiB + 100}) {
    SCOPED_TRACE(length);
    const std::string line = Pattern(length);
    // About 7000 bytes: more than the buffer's size, less than the last
    // read of the long line asks for (8190 bytes or more).
    std::string after;
    std::vector<std::string> want_after;
    for (size_t i = 0; after.size() < 7000; ++i) {
      want_after.push_back(std::to_string(i) + Pattern(i % 50));
      after += want_after.back() + "\n";
    }
    const std::string tail = "end\n" + Pattern(6000) + "\n";
    // The tail comes later, after a pause, as from a pipe: the last read of
    // the long line brings the short lines and stops before it.
    std::string first = "a\n";
    first += line;
    first += '\n';
    first += after;
    ScriptedSource source({first, tail});
    StdinReader reader(source);
    std::string got;
    ASSERT_TRUE(reader.ReadLine(got));
    EXPECT_EQ(got, "a");
    ASSERT_TRUE(reader.ReadLine(got));
    EXPECT_TRUE(got == line) << got.size() << " bytes, want " << length;
    const int reads = source.reads;
    EXPECT_EQ(source.consumed, 2 + length + 1 + after.size());
    // Every read but the last was filled, so before each one the input
    // taken was the sum of the sizes asked so far, all of it the long line
    // but "a\n". No read asked for more than the buffer's size or what the
    // line held by then, whichever is more, nor for more than 1 MiB: the
    // line's own size bounds what it takes past its end.
    size_t taken = 0;
    for (size_t size : source.asked) {
      const size_t held = taken > 2 ? taken - 2 : 0;
      EXPECT_LE(size, std::max(held, StdinReader::kBufferSize));
      EXPECT_LE(size, kMiB);
      taken += size;
    }
    for (const std::string& want : want_after) {
      ASSERT_TRUE(reader.ReadLine(got));
      EXPECT_EQ(got, want);
    }
    EXPECT_EQ(source.reads, reads) << "the short lines came without a read";
    ASSERT_TRUE(reader.ReadLine(got));
    EXPECT_EQ(got, "end");
    ASSERT_TRUE(reader.ReadLine(got));
    EXPECT_EQ(got, Pattern(6000));
    EXPECT_FALSE(reader.ReadLine(got));
    EXPECT_EQ(got, "");
    // The tail was read a buffer at a time until its second line grew long.
    EXPECT_EQ(source.asked[static_cast<size_t>(reads)],
              StdinReader::kBufferSize);
  }
}

TEST(StdinReader, EndOfInputInsideALongLine) {
  const std::string part = Pattern(6000);
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    bool terminal;
    bool fail_at_end;
    std::vector<std::string> want;
    bool ended;
  } cases[] = {
      {"pipe ends",
       {part, part},
       false,
       false,
       {part + part + "|END", "|END"},
       true},
      {"read fails",
       {part, part},
       false,
       true,
       {part + part + "|END", "|END"},
       true},
      {"terminal's end-of-input key",
       {part, part, "", "rest\n"},
       true,
       false,
       {part + part + "|END", "rest|LF", "|END"},
       false},
      {"terminal read fails",
       {part, part},
       true,
       true,
       {part + part + "|END", "|END"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.chunks, c.terminal, c.fail_at_end);
    StdinReader reader(source);
    EXPECT_EQ(ReadAll(reader, static_cast<int>(c.want.size())), c.want);
    EXPECT_EQ(reader.Ended(), c.ended);
  }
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
    const CommitType* type = InputType(reader, out, DefaultConvention());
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
    const CommitType* type = InputType(reader, out, DefaultConvention());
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
    EXPECT_EQ(InputType(reader, out, DefaultConvention()), nullptr);
    std::string want;
    for (int i = 0; i < c.times_asked; ++i) want += once;
    EXPECT_EQ(out.str(), want);
  }
}

TEST(InputType, LastLineWithoutFeedCounts) {
  ScriptedSource source({"docs"});
  StdinReader reader(source);
  std::ostringstream out;
  const CommitType* type = InputType(reader, out, DefaultConvention());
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
  EXPECT_EQ(InputScope(reader, out, DefaultConvention(), "feat"), "core");
  EXPECT_EQ(InputSubject(reader, out, DefaultConvention(), ""),
            "fix login  page");
  EXPECT_EQ(InputBody(reader, out), long_answer);
  EXPECT_EQ(InputBreakingChange(reader, out), std::nullopt);
  EXPECT_EQ(InputCloses(reader, out), "#12");
  EXPECT_EQ(out.str(), std::string(kScope) + "\n" + kSubject + "\n" + kBody +
                           "\n" + kBreaking + "\n" + kCloses + "\n");
}

// A team's convention: eleven types, listed scopes and no others, an
// optional scope and a limit on the header.
TEST(TeamConvention, TypesScopesAndTheHeaderLimit) {
  Convention team = DefaultConvention();
  team.types.push_back({{"ci", "持续集成"}, "", Bump::kNone});
  team.types.push_back({{"build", "构建系统"}, "", Bump::kNone});
  team.types.push_back({{"deps", "依赖更新"}, "依赖", Bump::kPatch});
  team.scope_required = false;
  team.scopes = {"界面", "cli"};
  team.other_scopes = false;
  team.max_length = 20;
  ScriptedSource source(
      {"11\n", "core\n", "2\n", "a rather long subject\n", "short\n"});
  StdinReader reader(source);
  std::ostringstream out;
  const CommitType* type = InputType(reader, out, team);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Name, "deps");
  const std::string types = out.str();
  EXPECT_TRUE(
      types.ends_with("[9] ci:\t持续集成\n[10] build:\t构建系统\n"
                      "[11] deps:\t依赖更新\n" +
                      std::string(kTypeQuestion) + "\n"))
      << types;
  out.str("");
  EXPECT_EQ(InputScope(reader, out, team, "deps"), "cli");
  constexpr char kOptionalScope[] = "说明本次提交的影响范围(选填): ";
  EXPECT_EQ(out.str(),
            std::string("[1] 界面\n[2] cli\n") + kOptionalScope + "\n" +
                "范围 'core' 不在 .git-cmt.toml 列出的范围中：界面、cli\n" +
                kOptionalScope + "\n");
  out.str("");
  // "deps(cli): " and 21 characters make 32, over 20; "short" makes 16.
  EXPECT_EQ(InputSubject(reader, out, team, "deps(cli): "), "short");
  EXPECT_EQ(out.str(), std::string(kSubject) + "\n" +
                           "头部超过 20 个字符（现为 32 个）\n" + kSubject +
                           "\n");

  // An empty scope is an answer when none is required.
  ScriptedSource empty({"\n"});
  StdinReader empty_reader(empty);
  EXPECT_EQ(InputScope(empty_reader, out, team, "deps"), "");
}

TEST(Questions, EachTellsTheLineSourceWhichQuestionItIs) {
  // Hands out the answers in turn and notes which question asked for each,
  // with its wording.
  class RecordingSource : public LineSource {
   public:
    bool ReadAnswer(Question question, std::string_view text, std::ostream& out,
                    std::string& line) override {
      asked.emplace_back(question, std::string(text));
      out << text;
      line = answers[next++];
      return true;
    }
    bool Ended() const override { return false; }
    std::vector<std::string> answers = {"9", "1", "", "ui", "s", "b", "", "c"};
    size_t next = 0;
    std::vector<std::pair<Question, std::string>> asked;
  } source;
  std::ostringstream out;
  ASSERT_NE(InputType(source, out, DefaultConvention()), nullptr);
  EXPECT_EQ(InputScope(source, out, DefaultConvention(), "feat"), "ui");
  EXPECT_EQ(InputSubject(source, out, DefaultConvention(), ""), "s");
  EXPECT_EQ(InputBody(source, out), "b");
  EXPECT_EQ(InputBreakingChange(source, out), std::nullopt);
  EXPECT_EQ(InputCloses(source, out), "c");
  const std::vector<std::pair<Question, std::string>> want = {
      {Question::kType, kTypeQuestion},
      {Question::kType, kTypeQuestion},  // asked again after "9"
      {Question::kScope, kScope},
      {Question::kScope, kScope},  // asked again after an empty answer
      {Question::kSubject, kSubject},
      {Question::kBody, kBody},
      {Question::kBreakingChange, kBreaking},
      {Question::kCloses, kCloses},
  };
  EXPECT_EQ(source.asked, want);
}

TEST(TextQuestions, RequiredQuestionAsksAgainAfterBlankAnswers) {
  ScriptedSource source({"\n \t\n\xE3\x80\x80\nui\n"});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputScope(reader, out, DefaultConvention(), "feat"), "ui");
  std::string once = std::string(kScope) + "\n";
  EXPECT_EQ(out.str(), once + once + once + once);
}

TEST(TextQuestions, RequiredQuestionGivesUpWhenInputEndsForGood) {
  ScriptedSource source({"\n  "});
  StdinReader reader(source);
  std::ostringstream out;
  EXPECT_EQ(InputSubject(reader, out, DefaultConvention(), ""), std::nullopt);
  EXPECT_EQ(out.str(), std::string(kSubject) + "\n" + kSubject + "\n");
  EXPECT_EQ(InputSubject(reader, out, DefaultConvention(), ""), std::nullopt);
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
  EXPECT_EQ(InputScope(reader, out, DefaultConvention(), "feat"), "api");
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
  EXPECT_EQ(InputScope(reader, out, DefaultConvention(), "feat"), odd);
}

// What a typed scope may not be, each asked for again after one line that
// says why; the numbers only where scopes are listed.
TEST(InputScope, RefusesWhatWouldBreakTheHeader) {
  Convention listed = DefaultConvention();
  listed.scopes = {"cli", "core"};
  Convention limited = DefaultConvention();
  limited.max_length = 16;
  struct Case {
    std::string name;
    const Convention& convention;
    std::string type;
    std::string answer;
    std::string between;  // what the refusal writes before the question
  } cases[] = {
      {"a scope that hides a subject", DefaultConvention(), "feat", "a): b",
       "范围 \"a): b\" 不能含有 ')'\n"},
      {"a closing parenthesis", DefaultConvention(), "feat", "a)b",
       "范围 \"a)b\" 不能含有 ')'\n"},
      {"a number past the list", listed, "feat", "9", "[1] cli\n[2] core\n"},
      {"zero", listed, "feat", "0", "[1] cli\n[2] core\n"},
      {"a negative number", listed, "feat", "-1", "[1] cli\n[2] core\n"},
      // "refactor(frontend): " takes 20 characters; 16 are allowed.
      {"no room for a description", limited, "refactor", "frontend",
       "'refactor(frontend): ' 已占 20 个字符，头部最多 16 个，写不下描述；"
       "请换一个短些的范围\n"},
      {"one character of room short", limited, "fix", "abcdefghi",
       "'fix(abcdefghi): ' 已占 16 个字符，头部最多 16 个，写不下描述；"
       "请换一个短些的范围\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source({c.answer + "\n", "ui\n"});
    StdinReader reader(source);
    std::ostringstream out;
    EXPECT_EQ(InputScope(reader, out, c.convention, c.type), "ui");
    const std::string list =
        c.convention.scopes.empty() ? "" : "[1] cli\n[2] core\n";
    EXPECT_EQ(out.str(), list + kScope + "\n" + c.between + kScope + "\n");
  }
  // A number in the list chooses; one character of room is enough; a
  // number is a scope like any other where none are listed; a scope that
  // reads back as it is stays as typed.
  for (const auto& [convention, type, answer, want] :
       {std::tuple<const Convention&, std::string, std::string, std::string>{
            listed, "feat", "+02", "core"},
        {limited, "fix", "abcdefgh", "abcdefgh"},
        {DefaultConvention(), "feat", "9", "9"},
        {DefaultConvention(), "feat", "a(b:c\td", "a(b:c\td"}}) {
    ScriptedSource source({answer + "\n"});
    StdinReader reader(source);
    std::ostringstream out;
    EXPECT_EQ(InputScope(reader, out, convention, type), want) << answer;
  }
}

// The header's limit counts characters, and a header of exactly the limit
// is taken: "feat(ui): " is 10 characters, the limit 14.
TEST(InputSubject, TheLimitIsInCharactersAndInclusive) {
  Convention limited = DefaultConvention();
  limited.max_length = 14;
  struct Case {
    std::string answer;
    bool taken;
  } cases[] = {
      {"abcd", true},         // 14
      {"abcde", false},       // 15
      {"中文描述", true},     // 14 characters, 22 bytes
      {"中文描述了", false},  // 15 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScriptedSource source({c.answer + "\n", "x\n"});
    StdinReader reader(source);
    std::ostringstream out;
    EXPECT_EQ(InputSubject(reader, out, limited, "feat(ui): "),
              c.taken ? c.answer : "x");
    EXPECT_EQ(out.str().find("头部超过 14 个字符（现为 15 个）\n") !=
                  std::string::npos,
              !c.taken)
        << out.str();
  }
}

}  // namespace
}  // namespace gitcmt
