// SPDX-License-Identifier: MIT
#include "commit/kept.h"

#include "base/text.h"
#include "commit/commit.h"
#include "commit/file.h"
#include "commit/signals.h"

namespace gitcmt {
namespace {

constexpr std::string_view kKeptNotice =
    "提交信息已保存在 %s，用 git cmt -retry 重新提交";
constexpr std::string_view kNotKept = "未能保存提交信息（%s），提交信息如下：";
constexpr std::string_view kNoGitDirectory = "找不到 git 目录";

// Returns `format` with its "%s" replaced by `text`.
std::string Fill(std::string_view format, std::string_view text) {
  std::string line(format);
  // Only the first "%s" is replaced; each format passed here has exactly one.
  line.replace(line.find("%s"), 2, text);
  return line;
}

void Write(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed, so the text is out before the caller goes on.
  out.flush();
}

}  // namespace

std::optional<std::string> FindGitDirectory() {
  constexpr int kLingerMs = 50;
  RunResult run = RunGit({"rev-parse", "--git-dir"}, kLingerMs);
  // A failure to run git, an end by a signal or a nonzero status all give no value.
  if (run.failure || run.signal != 0 || run.status != 0) return std::nullopt;
  // Standard output and error share the pipe: the directory is the last
  // line.
  std::string& output = run.output;
  // Output "warning: x\n.git\n" becomes ".git" once the final line feed is dropped and the earlier
  // lines are cut.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  size_t line_start = output.rfind('\n');
  if (line_start != std::string::npos) output.erase(0, line_start + 1);
  if (output.empty()) return std::nullopt;
  return std::move(output);
}

std::string KeptMessagePath(std::string_view git_dir) {
  std::string path(git_dir);
  // ".git" gives ".git/CMT_EDITMSG"; a trailing slash is not doubled.
  if (path.empty() || path.back() != '/') path += '/';
  path += kKeptMessageName;
  return path;
}

std::optional<std::string> ReadKeptMessage(std::string_view git_dir) {
  return ReadFile(KeptMessagePath(git_dir));
}

std::optional<std::string> ReadKeptMessage() {
  std::optional<std::string> git_dir = FindGitDirectory();
  if (!git_dir) return std::nullopt;
  return ReadKeptMessage(*git_dir);
}

bool KeepMessage(std::string_view message,
                 const std::optional<std::string>& git_dir, std::ostream& err) {
  // A second Ctrl-C, or a SIGTERM passed on to git, ends the tool only once
  // the message is safe.
  BlockedSignals blocked;
  // A given directory is used as it is, so git is not run.
  std::optional<std::string> dir = git_dir ? git_dir : FindGitDirectory();
  std::string reason(kNoGitDirectory);
  if (dir) {
    std::string path = KeptMessagePath(*dir);
    std::optional<Failure> failure = ReplaceFile(path, message);
    if (!failure) {
      Write(err, Fill(kKeptNotice, Quote(path)) + "\n");
      return true;
    }
    // The failure's text becomes the reason, as in "open: \"…/CMT_EDITMSG\": No such file or
    // directory".
    reason = std::move(failure->text);
  }
  std::string text = Fill(kNotKept, reason);
  text += '\n';
  text += message;
  // A line feed is added only when the message lacks one; an empty message gets none.
  if (!message.empty() && message.back() != '\n') text += '\n';
  Write(err, text);
  return false;
}

void ForgetKeptMessage(const std::optional<std::string>& git_dir) {
  std::optional<std::string> dir = git_dir ? git_dir : FindGitDirectory();
  // Without a git directory nothing is removed.
  if (dir) RemoveFile(KeptMessagePath(*dir));
}

}  // namespace gitcmt
