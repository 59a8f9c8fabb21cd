#include "dialogue/dialogue.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/text.h"

namespace gitcmt {
namespace {

constexpr std::string_view kTypeQuestion = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopeQuestion = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kSubjectQuestion = "对本次提交进行简短描述(必填): ";
constexpr std::string_view kBodyQuestion = "对本次提交进行完整描述(选填): ";
constexpr std::string_view kBreakingChangeQuestion =
    "如果当前代码版本与上一版本不兼容, "
    "对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr std::string_view kClosesQuestion =
    "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

void Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

// Writes `question`, reads one line and trims it, then writes the empty line
// that follows every answer.
std::string Ask(LineSource& in, std::ostream& out, std::string_view question,
                Completion completion = Completion::kNone) {
  std::string answer;
  in.ReadAnswer(question, completion, out, answer);
  TrimSpaceInPlace(answer);
  NewLine(out);
  return answer;
}

std::optional<std::string> AskRequired(
    LineSource& in, std::ostream& out, std::string_view question,
    Completion completion = Completion::kNone) {
  for (;;) {
    std::string answer = Ask(in, out, question, completion);
    if (!answer.empty()) return answer;
    if (in.Ended()) return std::nullopt;
  }
}

std::optional<std::string> AskOptional(LineSource& in, std::ostream& out,
                                       std::string_view question) {
  std::string answer = Ask(in, out, question);
  if (answer.empty()) return std::nullopt;
  return answer;
}

// The catalogue position that `answer` names as a decimal number: an
// optional sign and one or more ASCII digits, nothing else. Returns 0 when it
// is no number or out of range, however many digits it has.
size_t ChoiceNumber(std::string_view answer) {
  bool negative = false;
  if (!answer.empty() && (answer.front() == '+' || answer.front() == '-')) {
    negative = answer.front() == '-';
    answer.remove_prefix(1);
  }
  if (answer.empty()) return 0;
  size_t value = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<size_t>(c - '0');
    if (value > CommitTypes.size()) value = CommitTypes.size() + 1;
  }
  if (negative || value < 1 || value > CommitTypes.size()) return 0;
  return value;
}

std::string TypeList() {
  std::string list;
  for (size_t i = 0; i < CommitTypes.size(); ++i) {
    list += '[';
    list += std::to_string(i + 1);
    list += "] ";
    list += CommitTypes[i].Name;
    list += ":\t";
    list += CommitTypes[i].Description;
    list += '\n';
  }
  return list;
}

}  // namespace

FdSource::FdSource(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

long FdSource::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd waiting = {fd_, POLLIN, 0};
      if (poll(&waiting, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return -1;
  }
}

bool StdinReader::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    if (start_ < end_) {
      const char* begin = buffer_ + start_;
      const void* feed = std::memchr(begin, '\n', end_ - start_);
      if (feed != nullptr) {
        const char* stop = static_cast<const char*>(feed);
        line.append(begin, stop);
        start_ = static_cast<size_t>(stop - buffer_) + 1;
        return true;
      }
      line.append(begin, end_ - start_);
      start_ = end_ = 0;
    }
    if (ended_) return false;
    long n = source_.Read(buffer_, kBufferSize);
    if (n > 0) {
      start_ = 0;
      end_ = static_cast<size_t>(n);
      continue;
    }
    if (n < 0 || !source_.IsTerminal()) ended_ = true;
    return false;
  }
}

bool StdinReader::ReadAnswer(std::string_view question,
                             Completion /*completion*/, std::ostream& out,
                             std::string& line) {
  Write(out, question);
  return ReadLine(line);
}

void NewLine(std::ostream& out) { Write(out, "\n"); }

const CommitType* InputType(LineSource& in, std::ostream& out) {
  const std::string list = TypeList();
  for (;;) {
    Write(out, list);
    std::string answer = Ask(in, out, kTypeQuestion, Completion::kTypes);
    if (size_t number = ChoiceNumber(answer); number != 0) {
      return &CommitTypes[number - 1];
    }
    for (const CommitType& type : CommitTypes) {
      if (answer == type.Name) return &type;
    }
    if (in.Ended()) return nullptr;
  }
}

std::optional<std::string> InputScope(LineSource& in, std::ostream& out) {
  return AskRequired(in, out, kScopeQuestion, Completion::kScopes);
}

std::optional<std::string> InputSubject(LineSource& in, std::ostream& out) {
  return AskRequired(in, out, kSubjectQuestion);
}

std::optional<std::string> InputBody(LineSource& in, std::ostream& out) {
  return AskOptional(in, out, kBodyQuestion);
}

std::optional<std::string> InputBreakingChange(LineSource& in,
                                               std::ostream& out) {
  return AskOptional(in, out, kBreakingChangeQuestion);
}

std::optional<std::string> InputCloses(LineSource& in, std::ostream& out) {
  return AskOptional(in, out, kClosesQuestion);
}

}  // namespace gitcmt
