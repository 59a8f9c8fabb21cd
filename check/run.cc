// SPDX-License-Identifier: MIT
#include "check/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/output.h"
#include "base/text.h"
#include "check/check.h"
#include "commit/posix.h"

namespace gitcmt {
namespace {

constexpr size_t kChunk = size_t{64} << 10;

Failure SystemFailure(std::string_view operation, std::string_view path,
                      int error) {
  return Failure{std::string(operation) + ": " + Quote(path) + ": " +
                 strerror(error)};
}

bool ColourFor(int fd) {
  return isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr;
}

// Reads all of `fd` into `text`.
std::optional<Failure> ReadAll(int fd, std::string_view name,
                               std::string& text) {
  std::vector<char> buffer(kChunk);
  while (true) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      text.append(buffer.data(), static_cast<size_t>(n));
    } else if (n == 0) {
      return std::nullopt;
    } else if (errno != EINTR) {
      return SystemFailure("read", name, errno);
    }
  }
}

std::optional<Failure> ReadGitConfig(std::string& output) {
  std::string git;
  if (auto failure = FindGit(git)) return failure;
  RunResult run = RunCaptured(
      git, {"git", "config", "-z", "--get-regexp",
            "^(core\\.commentchar|core\\.commentstring|commit\\.cleanup)$"});
  if (run.failure) return run.failure;
  // Status 1 is git's "none of them is set".
  if (run.signal != 0) {
    return Failure{"git config 被信号 " + std::to_string(run.signal) + " 终止"};
  }
  if (run.status != 0 && run.status != 1) {
    return Failure{"git config 以状态 " + std::to_string(run.status) +
                   " 结束: " + std::string(TrimSpace(run.output))};
  }
  output = std::move(run.output);
  return std::nullopt;
}

}  // namespace

int CheckMessageText(std::string_view where, std::string_view text,
                     const MessageCheckSystem& system,
                     const Convention& convention, std::ostream& err) {
  GitSettings settings;
  if (CommentsMayMatter(text) && system.read_config) {
    std::string output;
    if (auto failure = system.read_config(output)) {
      WriteLine(err, failure->text);
      return 2;
    }
    settings = ParseConfigList(output);
  }
  const CleanupRules rules = RulesFor(settings, system.editor_used, text);
  const std::vector<MessageLine> lines = CleanUp(text, rules);
  const CheckResult result = CheckLines(lines, convention);
  WriteProblems(where, result, std::nullopt, system.colour, err);
  return result.verdict == CheckResult::Verdict::kBroken ? 1 : 0;
}

int CheckLog(std::string_view range, LogSource& log, bool colour,
             const Convention& convention, std::ostream& err) {
  LogSplitter splitter;
  size_t checked = 0;
  size_t skipped = 0;
  size_t broken = 0;
  // Only the whitespace clean-up: git has stored the message as it is, and
  // a line that starts with "#" is text now.
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = false,
                           .cut_at_scissors = false,
                           .comment = "#"};
  auto take = [&](const LogSplitter::Entry& entry) {
    ++checked;
    if (entry.parents > 1) {
      ++skipped;
      return;
    }
    const std::vector<MessageLine> lines = CleanUp(entry.message, rules);
    const CheckResult result = CheckLines(lines, convention);
    if (result.verdict == CheckResult::Verdict::kSkipped) ++skipped;
    if (result.verdict != CheckResult::Verdict::kBroken) return;
    ++broken;
    WriteProblems(entry.id, result, lines.front().text, colour, err);
  };
  std::optional<Failure> failure =
      ReadToEnd(log, "git log",
                [&](std::string_view chunk) { splitter.Feed(chunk, take); });
  if (!failure && splitter.Pending()) {
    failure = Failure{"git log 的输出在提交中间结束"};
  }
  if (failure) {
    WriteLine(err, failure->text + "，无法检查范围 " + Quote(range));
    return 2;
  }
  if (checked == 0) {
    WriteLine(err, "范围 " + Quote(range) + " 内没有任何提交");
    return 2;
  }
  WriteLine(err, RangeSummary(checked, skipped, broken));
  return broken > 0 ? 1 : 0;
}

int CheckFile(std::string_view path, const Convention& convention,
              std::ostream& err) {
  std::string text;
  const bool stdin_file = path == "-";
  const std::string name = stdin_file ? "<标准输入>" : std::string(path);
  std::optional<Failure> failure;
  if (stdin_file) {
    failure = ReadAll(STDIN_FILENO, "-", text);
  } else {
    const std::string file(path);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failure = SystemFailure("open", path, errno);
    } else {
      failure = ReadAll(fd, path, text);
      close(fd);
    }
  }
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  const char* editor = std::getenv("GIT_EDITOR");
  const MessageCheckSystem system{
      .editor_used = editor == nullptr || std::string_view(editor) != ":",
      .colour = ColourFor(STDERR_FILENO),
      .read_config = &ReadGitConfig};
  return CheckMessageText(name, text, system, convention, err);
}

int CheckRange(std::string_view range, const Convention& convention,
               std::ostream& err) {
  GitStream log;
  std::optional<Failure> failure = log.Start(
      {"log", "-z", "--no-show-signature", "--no-color", "--format=%h %p%n%B",
       "--end-of-options", std::string(range), "--"},
      {}, "git log");
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  return CheckLog(range, log, ColourFor(STDERR_FILENO), convention, err);
}

}  // namespace gitcmt
