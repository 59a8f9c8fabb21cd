// SPDX-License-Identifier: MIT
#include "check/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "convention/convention.h"

namespace gitcmt {
namespace {

using namespace std::string_literals;

// A check system whose git reports `config` and counts its runs.
struct FakeSystem {
  std::string config;
  std::optional<Failure> failure;
  int runs = 0;

  // The lambda captures `this`, so the FakeSystem must outlive the MessageCheckSystem it returns.
  // With no workspace and an empty `read_staged`, the check of scopes against staged changes never
  // runs.
  MessageCheckSystem Make(bool editor_used) {
    return {.editor_used = editor_used,
            .colour = false,
            .read_config =
                [this](std::string& output) {
                  ++runs;
                  output = config;
                  return failure;
                },
            .workspace = nullptr,
            .read_staged = {}};
  }
};

// The `runs` column checks that git's settings are read at most once, and only when a comment-like
// line could change the verdict. For example, "comments below the decisive lines" reads nothing,
// because the header and the blank line after it already settle the result.
TEST(CheckMessageText, AsksGitOnlyWhenItsSettingsCouldMatter) {
  struct Case {
    std::string name;
    std::string text;
    std::string config;
    bool editor;
    int runs;
    int status;
  };
  // A traced case, "hash is text under semicolon": the config makes ';' the comment character, so
  // "# c" stays in the message. It then sits right after the header with no blank line between
  // them, and the status is 1.
  const Case cases[] = {
      {"no comment-like line", "feat(ui): a\n\nbody\n", "", true, 0, 0},
      {"bad without comments", "feat(ui):a\n", "", true, 0, 1},
      {"hash comment", "feat(ui): a\n# c\n", "", true, 1, 0},
      {"comment between header and body is dropped",
       "feat(ui): a\n# c\n\nbody\n", "", true, 1, 0},
      {"no editor: the comment stays as the second line", "feat(ui): a\n# c\n",
       "", false, 1, 1},
      {"semicolon", "feat(ui): a\n; c\n", "core.commentchar\n;\0"s, true, 1, 0},
      {"hash is text under semicolon", "feat(ui): a\n# c\n",
       "core.commentchar\n;\0"s, true, 1, 1},
      {"auto", "feat(ui): a\n;\n\n#1 done\n; Please\nbody\n",
       "core.commentchar\nauto\0"s, true, 1, 0},
      {"comments below the decisive lines",
       "feat(ui): a\n\nbody\n# Please enter\n", "", true, 0, 0},
      {"whitespace clean-up keeps comments", "feat(ui): a\n# c\n",
       "commit.cleanup\nwhitespace\0"s, true, 1, 1},
      {"only comments is skipped", "# a\n# b\n", "", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh fake, so `runs` counts only that case's calls.
    FakeSystem fake{.config = c.config, .failure = std::nullopt, .runs = 0};
    std::ostringstream err;
    EXPECT_EQ(CheckMessageText("m", c.text, fake.Make(c.editor),
                               DefaultConvention(), err),
              c.status);
    EXPECT_EQ(fake.runs, c.runs);
    // Diagnostics appear exactly when the status is nonzero. A skipped message, such as one that
    // holds only comments, is status 0 and writes nothing.
    EXPECT_EQ(err.str().empty(), c.status == 0) << err.str();
  }
}

// The message holds a comment line, so git's settings are needed. A failure from `read_config`
// then ends the check with status 2, and the failure's text is the only line written.
TEST(CheckMessageText, AGitThatFailsIsAnError) {
  FakeSystem fake{.config = "",
                  .failure = Failure{"exec: \"git\": executable file not "
                                     "found in $PATH"},
                  .runs = 0};
  std::ostringstream err;
  EXPECT_EQ(CheckMessageText("m", "feat(ui): a\n# c\n", fake.Make(true),
                             DefaultConvention(), err),
            2);
  EXPECT_EQ(err.str(), "exec: \"git\": executable file not found in $PATH\n");
}

// A git log that hands out `output` in chunks of `chunk` bytes, then fails
// to read or ends as told.
class FakeLog : public LogSource {
 public:
  // `end` is what Finish reports. With `read_fails`, Read sets EIO and returns -1 once the output
  // is used up, instead of returning 0.
  FakeLog(std::string output, size_t chunk, std::optional<Failure> end = {},
          bool read_fails = false)
      : output_(std::move(output)),
        chunk_(chunk),
        end_(std::move(end)),
        read_fails_(read_fails) {}

  long Read(char* buffer, size_t size) override {
    if (at_ == output_.size() && read_fails_) {
      errno = EIO;
      return -1;
    }
    // Read hands out at most one chunk at a time, and never more than the buffer or what is left.
    // Once everything is handed out, `n` is 0, which marks the end of the stream.
    const size_t n = std::min({size, chunk_, output_.size() - at_});
    std::memcpy(buffer, output_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  std::optional<Failure> Finish() override { return end_; }

 private:
  std::string output_;
  size_t chunk_;
  std::optional<Failure> end_;
  bool read_fails_;
  size_t at_ = 0;
};

// The five records hold five commits, and only 3333333 and 5555555 fail. That leaves the
// two-parent 2222222 and the fixup! commit 4444444 as the two skipped. 5555555's "#" line is text,
// since a stored message keeps it.
TEST(CheckLog, ChecksEachCommitAndSums) {
  const std::string log =
      "1111111 a\nfeat(ui): good\n\nbody\n\0"
      "2222222 a b\nMerge branch 'x'\n\0"
      "3333333 a\nfeature(ui): bad\nbody\n\0"
      "4444444 a\nfixup! feat(ui): good\n\0"
      "5555555 \n# a heading, text in a stored message\n\0"s;
  // Chunks of 1 and 5 bytes split records, and even their NULs, across reads. The output must be
  // the same as when the whole log comes in one read.
  for (size_t chunk : {size_t{1}, size_t{5}, log.size()}) {
    SCOPED_TRACE(chunk);
    FakeLog fake(log, chunk);
    std::ostringstream err;
    // Status 1 because at least one commit does not conform, even though others pass.
    EXPECT_EQ(CheckLog("main..HEAD", fake, false, DefaultConvention(), err), 1);
    EXPECT_EQ(err.str(),
              "3333333:1:1: 错误: 未知的提交类型 'feature'，允许的类型为 "
              "feat、fix、docs、style、refactor、perf、test、chore；是否想写 "
              "'feat'?\n"
              "feature(ui): bad\n"
              "^\n"
              "3333333:2:1: 错误: 头部之后应空一行，再写正文\n"
              "feature(ui): bad\n"
              "body\n"
              "^\n"
              "5555555:1:1: 错误: 头部 '# a heading, text in a stored message' "
              "不是 '类型(范围): 描述' 的形式\n"
              "# a heading, text in a stored message\n"
              "^\n"
              "已检查 5 个提交，跳过 2 个，不符合约定 2 个\n");
  }
}

TEST(CheckLog, FaultsAreErrors) {
  struct Case {
    std::string name;
    std::string output;
    std::optional<Failure> end;
    bool read_fails;
    std::string last_line;
  };
  const Case cases[] = {
      {"git fails mid-stream", "1111111 a\nfeat(ui): good\n\0222"s,
       Failure{"git log 以状态 128 结束"}, false,
       "git log 以状态 128 结束，无法检查范围 \"r\"\n"},
      {"output cut inside a commit",
       "1111111 a\nfeat(ui): good\n",
       {},
       false,
       "git log 的输出在提交中间结束，无法检查范围 \"r\"\n"},
      {"read fails",
       "1111111 a\nfeat(ui): good\n\0"s,
       {},
       true,
       "read: \"git log\": "s + std::strerror(EIO) + "，无法检查范围 \"r\"\n"},
      {"no commit at all", "", {}, false, "范围 \"r\" 内没有任何提交\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunks of 3 bytes mean each fault comes only after several successful reads.
    FakeLog fake(c.output, 3, c.end, c.read_fails);
    std::ostringstream err;
    EXPECT_EQ(CheckLog("r", fake, false, DefaultConvention(), err), 2);
    // Only the last line is compared, because diagnostics for commits already read may come before
    // it.
    EXPECT_TRUE(err.str().ends_with(c.last_line)) << err.str();
  }
}

// Any answers the dialogue can give (trimmed, the required ones not empty,
// one line each) lay out a message that passes both checks and reads back
// into answers that lay out the same message.
TEST(Convention, EveryDialogueMessagePassesBothChecks) {
  std::mt19937 random(20261215);
  const std::vector<std::string> pieces = {
      "a",
      "ui",
      " ",
      "\t",
      "(",
      ")",
      ")!",
      ": ",
      "): ",
      "!: ",
      "#",
      ";",
      "//",
      "Merge branch '",
      "Revert \"",
      "\"",
      "fixup! ",
      "1.2.3",
      "v",
      "BREAKING CHANGE: ",
      "Closes fix ",
      "核心",
      "\u3000",
      "\r",
      "%s",
      "-",
      "------------------------ >8 ------------------------"};
  // The answer joins 0 to 5 random pieces and trims them. An empty required answer becomes "x",
  // and an empty optional one is left out.
  auto answer = [&](bool required) -> std::optional<std::string> {
    std::string text;
    const size_t parts = random() % 6;
    for (size_t i = 0; i < parts; ++i) text += pieces[random() % pieces.size()];
    std::string trimmed(TrimSpace(text));
    if (trimmed.empty()) {
      if (required) return "x";
      return std::nullopt;
    }
    return trimmed;
  };
  // The same under a team's convention where the scope may be left out.
  Convention optional_scope = DefaultConvention();
  optional_scope.scope_required = false;
  // Even rounds use the default convention and odd rounds the optional-scope one. `round % 4 == 1`
  // picks rounds 1, 5, 9 and so on, all odd, so an empty scope only meets the convention that
  // allows it.
  for (int round = 0; round < 5000; ++round) {
    const Convention& convention =
        round % 2 == 0 ? DefaultConvention() : optional_scope;
    // The fields are type, scope, subject, body, breaking change and closes. The last three are
    // optional.
    const Commit commit{convention.types[random() % convention.types.size()],
                        round % 4 == 1 ? "" : *answer(true),
                        *answer(true),
                        answer(false),
                        answer(false),
                        answer(false)};
    const std::string message = GenerateCommit(commit);
    SCOPED_TRACE(message);
    // The message must pass both with and without an editor, since the two are cleaned
    // differently.
    for (bool editor : {true, false}) {
      FakeSystem fake{.config = "", .failure = std::nullopt, .runs = 0};
      std::ostringstream err;
      EXPECT_EQ(
          CheckMessageText("m", message, fake.Make(editor), convention, err), 0)
          << err.str();
    }
    // The message is wrapped as a one-parent, NUL-terminated log record, read in 4096-byte chunks.
    FakeLog log("1234567 a\n" + message + "\0"s, 4096);
    std::ostringstream err;
    EXPECT_EQ(CheckLog("r", log, false, convention, err), 0) << err.str();
    // Parsing the message and laying it out again must give back the same text.
    std::optional<Commit> again = ParseCommit(message, convention);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(GenerateCommit(*again), message);
  }
}

}  // namespace
}  // namespace gitcmt
