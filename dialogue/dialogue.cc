// SPDX-License-Identifier: MIT
#include "dialogue/dialogue.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/text.h"

namespace gitcmt {
namespace {

constexpr std::string_view kTypeQuestion = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopeQuestion = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kOptionalScopeQuestion =
    "说明本次提交的影响范围(选填): ";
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
std::string Ask(LineSource& in, std::ostream& out, Question question,
                std::string_view text) {
  std::string answer;
  in.ReadAnswer(question, text, out, answer);
  TrimSpaceInPlace(answer);
  NewLine(out);
  return answer;
}

std::optional<std::string> AskRequired(LineSource& in, std::ostream& out,
                                       Question question,
                                       std::string_view text) {
  for (;;) {
    std::string answer = Ask(in, out, question, text);
    if (!answer.empty()) return answer;
    if (in.Ended()) return std::nullopt;
  }
}

std::optional<std::string> AskOptional(LineSource& in, std::ostream& out,
                                       Question question,
                                       std::string_view text) {
  std::string answer = Ask(in, out, question, text);
  if (answer.empty()) return std::nullopt;
  return answer;
}

// The position in a list of `count` that `answer` names as a decimal
// number: an optional sign and one or more ASCII digits, nothing else.
// Returns 0 when it is no number or out of range, however many digits it
// has.
size_t ChoiceNumber(std::string_view answer, size_t count) {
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
    if (value > count) value = count + 1;
  }
  if (negative || value < 1 || value > count) return 0;
  return value;
}

// Whether `answer` is a decimal number: an optional sign and one or more
// ASCII digits.
bool IsNumber(std::string_view answer) {
  if (answer.starts_with('+') || answer.starts_with('-'))
    answer.remove_prefix(1);
  return !answer.empty() &&
         std::all_of(answer.begin(), answer.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The header up to its subject: "type(scope): ", or "type: ".
std::string HeaderStart(std::string_view type, std::string_view scope) {
  std::string start(type);
  if (!scope.empty()) {
    start += '(';
    start.append(scope);
    start += ')';
  }
  start.append(": ");
  return start;
}

// The line that tells the type and `scope` leave the header no room for a
// description, or no value when they leave some (or when the type is not
// known yet). Built by appending: g++ 12 at -O3 takes a text put in front
// of a string for an overlapping copy.
std::optional<std::string> NoRoomLeft(const Convention& convention,
                                      std::string_view type,
                                      std::string_view scope) {
  if (!convention.max_length || type.empty()) return std::nullopt;
  const std::string start = HeaderStart(type, scope);
  const size_t taken = CharacterCount(start);
  if (taken < *convention.max_length) return std::nullopt;
  std::string line = "'";
  line.append(start);
  line.append("' 已占 ");
  line.append(std::to_string(taken));
  line.append(" 个字符，头部最多 ");
  line.append(std::to_string(*convention.max_length));
  line.append(" 个，写不下描述；请换一个短些的范围");
  return line;
}

// "[1] feat:\t新的功能" for each type, or "[1] 界面" for each scope.
std::string NumberedList(const Convention& convention, bool scopes) {
  std::string list;
  const size_t count =
      scopes ? convention.scopes.size() : convention.types.size();
  for (size_t i = 0; i < count; ++i) {
    list += '[';
    list += std::to_string(i + 1);
    list += "] ";
    if (scopes) {
      list += convention.scopes[i];
    } else {
      list += convention.types[i].Name;
      list += ":\t";
      list += convention.types[i].Description;
    }
    list += '\n';
  }
  return list;
}

// The size of the huge pages that back large blocks of memory where the
// system has them (2 MiB on x86-64); only a hint here, never a requirement.
constexpr size_t kHugePageSize = size_t{2} << 20;

size_t PageSize() {
  static const size_t size = [] {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

// Gives `advice` to the system for the whole pages inside [begin, begin +
// size), if there are any. Advice is only a hint: when the system does not
// take it, nothing changes but the speed.
void Advise(const char* begin, size_t size, int advice) {
  const size_t page = PageSize();
  const size_t into_page = reinterpret_cast<uintptr_t>(begin) % page;
  const size_t skip = into_page == 0 ? 0 : page - into_page;
  if (size < skip + page) return;
  madvise(const_cast<char*>(begin + skip), (size - skip) / page * page, advice);
}

// Storage of this size or more is for an answer of megabytes, where what
// counts is how often its bytes are copied and how many pages it faults in.
constexpr size_t kLargeStorage = 2 * kHugePageSize;

// Makes room in `line` for `more` bytes past its size. Small storage is left
// to the string, which doubles it and reuses the allocator's warm memory.
// Storage that would be large grows differently: four times as large instead
// of twice, which copies a third as much on the way; backed by huge pages
// where the system offers them, one page fault for 2 MiB instead of 512; and
// large old storage is given back to the system as it is copied, so that a
// line is never held twice over. Storage not yet written to costs address
// space only.
void Reserve(std::string& line, size_t more) {
  if (line.capacity() - line.size() >= more) return;
  const size_t capacity = std::max(line.capacity() * 4, line.size() + more);
  if (capacity < kLargeStorage) return;
  std::string grown;
  grown.reserve(capacity);
  Advise(grown.data(), grown.capacity(), MADV_HUGEPAGE);
  const bool give_back = line.capacity() >= kLargeStorage;
  const char* from = line.data();
  for (size_t done = 0; done < line.size();) {
    // Up to the next huge-page boundary, so that where the old storage has
    // huge pages, whole ones are given back.
    const uintptr_t at = reinterpret_cast<uintptr_t>(from + done);
    const size_t step =
        std::min(line.size() - done, kHugePageSize - at % kHugePageSize);
    grown.append(from + done, step);
    // Those pages read as zeros from now on; the old storage is freed below
    // without being read again.
    if (give_back) Advise(from + done, step, MADV_DONTNEED);
    done += step;
  }
  line.swap(grown);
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
      const char* begin = buffer_.get() + start_;
      const size_t size = end_ - start_;
      const void* feed = std::memchr(begin, '\n', size);
      const size_t taken =
          feed == nullptr
              ? size
              : static_cast<size_t>(static_cast<const char*>(feed) - begin);
      Reserve(line, taken);
      line.append(begin, taken);
      if (feed != nullptr) {
        start_ += taken + 1;
        return true;
      }
      start_ = end_ = 0;
    }
    if (ended_) return false;
    // Reads of the buffer's size take no more of the input than the lines
    // need, rounded up to that size. A line that already holds more than the
    // buffer is read on with larger reads, of as many bytes as it holds (up
    // to kLongReadSize): fewer calls for a huge answer, and what the last one
    // brings past the line's end stays in the buffer for the next lines.
    const size_t want = line.size() > kBufferSize
                            ? std::min(line.size(), kLongReadSize)
                            : kBufferSize;
    if (capacity_ < want) {
      // The buffer is empty here: nothing in it to keep.
      buffer_ = std::make_unique_for_overwrite<char[]>(kLongReadSize);
      capacity_ = kLongReadSize;
    }
    const long n = source_.Read(buffer_.get(), want);
    if (n > 0) {
      start_ = 0;
      end_ = static_cast<size_t>(n);
      continue;
    }
    if (n < 0 || !source_.IsTerminal()) ended_ = true;
    return false;
  }
}

bool StdinReader::ReadAnswer(Question /*question*/, std::string_view text,
                             std::ostream& out, std::string& line) {
  Write(out, text);
  return ReadLine(line);
}

void NewLine(std::ostream& out) { Write(out, "\n"); }

const CommitType* InputType(LineSource& in, std::ostream& out,
                            const Convention& convention) {
  const std::string list = NumberedList(convention, false);
  for (;;) {
    Write(out, list);
    std::string answer = Ask(in, out, Question::kType, kTypeQuestion);
    if (size_t number = ChoiceNumber(answer, convention.types.size());
        number != 0) {
      return &convention.types[number - 1];
    }
    if (const TypeRule* type = convention.FindType(answer)) return type;
    if (in.Ended()) return nullptr;
  }
}

std::optional<std::string> InputScope(LineSource& in, std::ostream& out,
                                      const Convention& convention,
                                      std::string_view type) {
  const std::string list = NumberedList(convention, true);
  Write(out, list);
  const std::string_view question =
      convention.scope_required ? kScopeQuestion : kOptionalScopeQuestion;
  for (;;) {
    std::string answer = Ask(in, out, Question::kScope, question);
    std::optional<std::string> refusal;
    if (!convention.scopes.empty() && IsNumber(answer)) {
      // A number names a place in the list, or nothing: never a scope.
      if (size_t number = ChoiceNumber(answer, convention.scopes.size());
          number != 0) {
        answer = convention.scopes[number - 1];
      } else {
        if (in.Ended()) return std::nullopt;
        Write(out, list);
        continue;
      }
    } else if (std::optional<std::string> fault = TypedScopeFault(answer)) {
      refusal = std::move(fault);
    } else if (!convention.ScopeAllowed(answer)) {
      if (!answer.empty()) {
        refusal = ScopeNotListed(answer, convention.scopes);
      } else {
        refusal.emplace();
      }
    }
    if (!refusal) refusal = NoRoomLeft(convention, type, answer);
    if (!refusal) return answer;
    if (in.Ended()) return std::nullopt;
    if (!refusal->empty()) Write(out, *refusal + "\n");
  }
}

std::optional<std::string> InputSubject(LineSource& in, std::ostream& out,
                                        const Convention& convention,
                                        std::string_view header_start) {
  for (;;) {
    std::optional<std::string> subject =
        AskRequired(in, out, Question::kSubject, kSubjectQuestion);
    if (!subject || !convention.max_length) return subject;
    const size_t length =
        CharacterCount(header_start) + CharacterCount(*subject);
    if (length <= *convention.max_length) return subject;
    if (in.Ended()) return std::nullopt;
    Write(out, HeaderTooLong(*convention.max_length, length) + "\n");
  }
}

std::optional<std::string> InputBody(LineSource& in, std::ostream& out) {
  return AskOptional(in, out, Question::kBody, kBodyQuestion);
}

std::optional<std::string> InputBreakingChange(LineSource& in,
                                               std::ostream& out) {
  return AskOptional(in, out, Question::kBreakingChange,
                     kBreakingChangeQuestion);
}

std::optional<std::string> InputCloses(LineSource& in, std::ostream& out) {
  return AskOptional(in, out, Question::kCloses, kClosesQuestion);
}

}  // namespace gitcmt
