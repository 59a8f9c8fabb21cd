// SPDX-License-Identifier: MIT
#include "check/check.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.h"
#include "convention/full_width.h"
#include "convention/header.h"

namespace gitcmt {
namespace {

// The column of the byte at `offset` of `line`, counting characters from 1
// (a byte that is not part of valid UTF-8 counts as one).
size_t ColumnAt(std::string_view line, size_t offset) {
  // The offset is clamped to the line, so an offset at or past its end gives the column just after
  // the last character; in "增加x" (three bytes per Chinese character) offset 3 covers one character
  // and gives column 2.
  return CharacterCount(line.substr(0, std::min(offset, line.size()))) + 1;
}

// How many columns `c` takes on a terminal: 2 for the wide East Asian
// characters, 0 for combining marks, 1 otherwise.
size_t CharWidth(char32_t c) {
  // Ranges are tested in order, zero-width first; a code point in none of them takes one column.
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) ||
      (c >= 0xFE20 && c <= 0xFE2F)) {
    return 0;
  }
  // The wide ranges cover Hangul Jamo and syllables, the CJK blocks, full-width forms, some emoji
  // and the supplementary ideographic planes.
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
      (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
      (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
      (c >= 0x20000 && c <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

// The names are listed in the convention's order, joined by NameList.
std::string AllowedTypes(const Convention& convention) {
  return NameList(convention.types.size(),
                  [&convention](size_t i) { return convention.types[i].Name; });
}

// Whether `word`, without the white space at its ends, holds white space
// or a quote: then it is no word that was meant as a type ("Revert \"fix",
// "my feat", "\"feat\""), and the header is told as not of the form.
bool HoldsSpaceOrQuote(std::string_view word) {
  // The ends are trimmed first, so only white space inside the word counts; "my feat" and
  // "\"feat\"" both hold one.
  std::string_view rest = TrimSpace(word);
  while (!rest.empty()) {
    char32_t c = 0;
    size_t size = DecodeUtf8(rest, c);
    // A byte that does not decode is stepped over alone, so the loop always advances.
    if (size == 0) size = 1;
    // A character whose trimmed form is empty is white space in whatever sense TrimSpace has, so
    // Unicode spaces such as U+3000 count here too.
    if (c == '"' || c == '\'' || TrimSpace(rest.substr(0, size)).empty()) {
      return true;
    }
    rest.remove_prefix(size);
  }
  return false;
}

// Column 1: the whole header is at fault, not one place in it.
Problem FormProblem(const MessageLine& header) {
  return {
      header.number, 1,
      "头部 '" + std::string(header.text) + "' 不是 '类型(范围): 描述' 的形式",
      header.text};
}

Problem TypeProblem(const MessageLine& header, std::string_view type,
                    const Convention& convention) {
  // A word with white space or a quote is reported as a header of the wrong form rather than an
  // unknown type, since it was likely never meant as a type.
  if (HoldsSpaceOrQuote(type)) return FormProblem(header);
  std::string text = "未知的提交类型 '" + std::string(type) +
                     "'，允许的类型为 " + AllowedTypes(convention);
  // A suggestion is added only when CloseType finds a near type name.
  if (std::string_view close = CloseType(type, convention); !close.empty()) {
    text += "；是否想写 '" + std::string(close) + "'?";
  }
  return {header.number, 1, std::move(text), header.text};
}

// The first broken rule of the form of one reading of a header, where on
// the line it is; the text is made only for the one that is told.
struct Fault {
  // The kinds are listed in the order ReadingFault checks them; kNone means the reading keeps the
  // form.
  enum class Kind {
    kNone,
    kEmptyScope,
    kSpacedScope,
    kEmptySubject,
    kSpacedSubject
  } kind = Kind::kNone;
  // A byte offset into the header line, turned into a column only when the fault is reported.
  size_t offset = 0;
};

// Judges the scope and the subject of `reading`, looking only at their
// ends, so that every reading of a long header costs about the same.
Fault ReadingFault(std::string_view line, const Header& reading) {
  using Kind = Fault::Kind;
  // Valid only for parts that are views into `line`, since it subtracts their pointers.
  const auto at = [&line](std::string_view part) {
    return static_cast<size_t>(part.data() - line.data());
  };
  if (reading.scoped) {
    // A scope view with no storage cannot be placed by pointer subtraction, so its fault goes at
    // the line's end.
    const size_t scope_at =
        reading.scope.data() == nullptr ? line.size() : at(reading.scope);
    if (reading.scope.empty()) return {Kind::kEmptyScope, scope_at};
    if (StartsWithSpace(reading.scope)) return {Kind::kSpacedScope, scope_at};
    // The offset is that of the first trailing white space byte: in "feat(api ): x" the scope
    // starts at 4, trims to 3 bytes, giving offset 7, column 8.
    if (EndsWithSpace(reading.scope)) {
      return {Kind::kSpacedScope, scope_at + TrimSpace(reading.scope).size()};
    }
  }
  // An empty subject is pointed at the line's end; only the subject's first character is looked
  // at, never the rest.
  if (reading.subject.empty()) return {Kind::kEmptySubject, line.size()};
  if (StartsWithSpace(reading.subject)) {
    return {Kind::kSpacedSubject, at(reading.subject)};
  }
  return {};
}

// HeaderProblem calls this only when no reading is kept, so the first reading always has a fault
// and the kNone case never supplies text there.
Problem FaultProblem(const MessageLine& header, const Header& reading,
                     const Fault& fault) {
  std::string text;
  switch (fault.kind) {
    case Fault::Kind::kEmptyScope:
      text = "范围为空，'(' 和 ')' 之间应写明本次提交的影响范围";
      break;
    case Fault::Kind::kSpacedScope:
      text = "范围 '" + std::string(reading.scope) +
             "' 的首尾有空白，范围的首尾不能有空白";
      break;
    case Fault::Kind::kEmptySubject:
      text = "描述为空，': ' 之后应有简短描述";
      break;
    case Fault::Kind::kSpacedSubject:
      text = "描述以空白开头，': ' 之后应紧接着描述";
      break;
    case Fault::Kind::kNone:
      break;
  }
  return {header.number, ColumnAt(header.text, fault.offset), std::move(text),
          header.text};
}

// The reading of `line` that keeps the rules of the form (see `CheckLines`),
// with the fault of the first reading when none does.
struct Reading {
  // `first` is the first reading in HeaderReadings' order, `kept` the first without a fault;
  // `first_fault` belongs to `first` and is meaningful only when `first` is set.
  std::optional<Header> first;
  std::optional<Header> kept;
  Fault first_fault;
};

// Stops at the first faultless reading; otherwise it exhausts every reading, and the first one's
// fault is the one reported.
Reading FirstKeptReading(std::string_view line) {
  Reading result;
  HeaderReadings readings(line);
  while (std::optional<Header> reading = readings.Next()) {
    const Fault fault = ReadingFault(line, *reading);
    if (!result.first) {
      result.first = reading;
      result.first_fault = fault;
    }
    if (fault.kind == Fault::Kind::kNone) {
      result.kept = reading;
      break;
    }
  }
  return result;
}

// Assumes the type starts the line: for "feat: x" the offset 4 gives column 5, the colon where the
// scope should open.
Problem MissingScope(const MessageLine& header, std::string_view type) {
  return {header.number, ColumnAt(header.text, type.size()),
          "类型 '" + std::string(type) + "' 之后缺少范围，头部应为 '" +
              std::string(type) + "(范围): 描述'",
          header.text};
}

// What the team's rules say of a header of the form: the scope it may have
// and the length it may be.
std::optional<Problem> PolicyProblem(const MessageLine& header,
                                     const Header& reading,
                                     const Convention& convention) {
  const std::string_view line = header.text;
  // Policy rules are checked in a fixed order, missing scope, unlisted scope, then length, and
  // only the first broken one is returned.
  if (!reading.scoped && convention.scope_required) {
    return MissingScope(header, reading.type);
  }
  if (reading.scoped && !convention.ScopeAllowed(reading.scope)) {
    std::string text = ScopeNotListed(reading.scope, convention.scopes);
    std::string_view close = CloseScope(reading.scope, convention.scopes);
    if (!close.empty()) {
      // The suggestion splices the close scope in place of the written one: "feat(parsr): x" with
      // "parser" becomes "feat(parser): x".
      const size_t scope_at =
          static_cast<size_t>(reading.scope.data() - line.data());
      std::string meant(line.substr(0, scope_at));
      meant += close;
      meant += line.substr(scope_at + reading.scope.size());
      text += "；是否想写 '" + meant + "'?";
    }
    return Problem{
        header.number,
        ColumnAt(line, static_cast<size_t>(reading.scope.data() - line.data())),
        std::move(text), line};
  }
  // Length is counted in characters, not bytes; the column points at the first character past the
  // limit, 73 for a limit of 72.
  if (convention.max_length) {
    const size_t length = CharacterCount(line);
    if (length > *convention.max_length) {
      return Problem{header.number, *convention.max_length + 1,
                     HeaderTooLong(*convention.max_length, length), line};
    }
  }
  return std::nullopt;
}

// The first broken rule of the header, if any.
std::optional<Problem> HeaderProblem(const MessageLine& header,
                                     const Convention& convention) {
  const std::string_view line = header.text;
  auto at = [&](size_t offset, std::string text) {
    return Problem{header.number, ColumnAt(line, offset), std::move(text),
                   line};
  };
  // With any reading, an unknown type outranks form faults, and form faults outrank policy;
  // without one, the line is scanned roughly by its first '(' and ':'.
  Reading reading = FirstKeptReading(line);
  if (reading.first) {
    if (convention.FindType(reading.first->type) == nullptr) {
      return TypeProblem(header, reading.first->type, convention);
    }
    if (!reading.kept) {
      return FaultProblem(header, *reading.first, reading.first_fault);
    }
    return PolicyProblem(header, *reading.kept, convention);
  }
  const size_t open = line.find('(');
  const size_t colon = line.find(':');
  // A '(' before any colon is taken as the start of a scope, and everything before it as the type.
  if (open != std::string_view::npos &&
      (colon == std::string_view::npos || open < colon)) {
    std::string_view type = line.substr(0, open);
    if (convention.FindType(type) == nullptr) {
      return TypeProblem(header, type, convention);
    }
    const size_t close = line.find(')', open + 1);
    // With no ')' the column is just past the last character.
    if (close == std::string_view::npos) {
      return at(line.size(), "范围缺少 ')'，头部应为 '" + std::string(type) +
                                 "(范围): 描述'");
    }
    // The column is just after ')': in "feat(x) y" it is at offset 7, column 8.
    return at(close + 1, "范围之后是 '" + std::string(line.substr(close + 1)) +
                             "'，应为 ': ' 或 '!: ' 再接描述");
  }
  // No scope opening and no colon at all: nothing to go on but the form.
  if (colon == std::string_view::npos) return FormProblem(header);
  std::string_view type = line.substr(0, colon);
  // A trailing '!' before the colon is dropped, so "feat!:x" is looked up as "feat".
  if (type.ends_with('!')) type.remove_suffix(1);
  if (convention.FindType(type) == nullptr) {
    return TypeProblem(header, type, convention);
  }
  // The type is known but the line has no reading; when a scope is required that is told first,
  // otherwise the colon lacks the space after it.
  if (convention.scope_required) return MissingScope(header, type);
  return at(colon + 1, "冒号之后应有一个空格，再接描述");
}

// The problem of a header that breaks the rules only by full-width
// punctuation where the grammar has its own, when the header with those
// characters half-width conforms: the first of them is named.
std::optional<std::pair<Problem, std::string>> FullWidthProblem(
    const MessageLine& header, const Convention& convention) {
  const std::string_view line = header.text;
  // A half-width reading counts only if its type is known, its form has no fault and its scope
  // meets the requirement; the scope list and length are not considered here.
  std::optional<HalfWidthHeader> meant =
      HalfWidthReading(line, [&](const Header& reading) {
        return convention.FindType(reading.type) != nullptr &&
               ReadingFault(line, reading).kind == Fault::Kind::kNone &&
               (reading.scoped || !convention.scope_required);
      });
  if (!meant) return std::nullopt;
  // The problem points at the first full-width character, and the corrected header is handed back
  // with it.
  return std::pair{
      Problem{header.number, ColumnAt(line, meant->offset),
              std::string(meant->what) + "；是否想写 '" + meant->header + "'?",
              line},
      std::move(meant->header)};
}

}  // namespace

CheckResult CheckLines(std::span<const MessageLine> lines,
                       const Convention& convention) {
  CheckResult result;
  // An empty message or a skipped header yields kSkipped with no problems.
  if (lines.empty() || IsSkippedHeader(lines.front().text)) {
    result.verdict = CheckResult::Verdict::kSkipped;
    return result;
  }
  if (std::optional<Problem> problem =
          HeaderProblem(lines.front(), convention)) {
    // The full-width explanation replaces the header problem only when one was found and the
    // header would conform half-width.
    if (auto full_width = FullWidthProblem(lines.front(), convention)) {
      problem = std::move(full_width->first);
      result.corrected_header = std::move(full_width->second);
    }
    result.problems.push_back(std::move(*problem));
  }
  // Checked whatever the header's result, so a message can carry up to two problems.
  if (lines.size() > 1 && !lines[1].text.empty()) {
    result.problems.push_back(
        {lines[1].number, 1, "头部之后应空一行，再写正文", lines[1].text});
  }
  // With no problems the verdict stays as CheckResult initializes it.
  if (!result.problems.empty()) result.verdict = CheckResult::Verdict::kBroken;
  return result;
}

// Only a reading that keeps the form gives a scope, so a header of the wrong form or without
// parentheses yields nullopt.
std::optional<std::string_view> ScopeOf(const MessageLine& header) {
  const std::optional<Header> reading = FirstKeptReading(header.text).kept;
  if (!reading || !reading->scoped) return std::nullopt;
  return reading->scope;
}

const Package* NamedPackage(const MessageLine& header,
                            const Workspace& workspace) {
  // An empty workspace returns before the header is parsed at all.
  if (workspace.empty()) return nullptr;
  const std::optional<std::string_view> scope = ScopeOf(header);
  return scope ? workspace.ByScope(*scope) : nullptr;
}

std::optional<Problem> UntouchedPackage(const MessageLine& header,
                                        const Package& named,
                                        const Workspace& workspace,
                                        const std::vector<bool>& touched) {
  // A package whose index lies beyond `touched` is treated as untouched.
  const size_t index = workspace.IndexOf(named);
  if (index < touched.size() && touched[index]) return std::nullopt;
  std::vector<std::string_view> names;
  // Touched packages are named in the workspace's order.
  for (size_t i = 0; i < touched.size(); ++i) {
    if (touched[i]) names.push_back(workspace.packages()[i].name);
  }
  std::string text = "范围 '" + named.scope + "' 指的是包 " + named.name +
                     "，但这次提交没有改动它（改动的包：";
  text += names.empty()
              ? std::string("无")
              : NameList(names.size(), [&names](size_t i) { return names[i]; });
  text += "）";
  const std::string_view line = header.text;
  const std::optional<Header> reading = FirstKeptReading(line).kept;
  // Without a kept reading the offset is 0, column 1; otherwise the scope view must point into the
  // line.
  const size_t offset =
      reading ? static_cast<size_t>(reading->scope.data() - line.data()) : 0;
  return Problem{header.number, ColumnAt(line, offset), std::move(text), line};
}

std::string_view CloseType(std::string_view word,
                           const Convention& convention) {
  // Words shorter than three characters get no suggestion; only ASCII letters are lowered, so
  // other characters must match as written.
  std::string lower(TrimSpace(word));
  if (lower.size() < 3) return {};
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Three passes in priority order: an exact match, then a prefix either way, then an edit
  // distance of at most 1; within each pass the convention's first matching type wins. The
  // returned view is the convention's name, not the local copy.
  for (const TypeRule& type : convention.types) {
    if (lower == type.Name) return type.Name;
  }
  for (const TypeRule& type : convention.types) {
    if (lower.starts_with(type.Name) || type.Name.starts_with(lower)) {
      return type.Name;
    }
  }
  for (const TypeRule& type : convention.types) {
    if (EditDistance(lower, type.Name) <= 1) return type.Name;
  }
  return {};
}

void WriteProblems(std::string_view where, const CheckResult& result,
                   std::optional<std::string_view> header, bool colour,
                   std::ostream& err) {
  // Without colour the escapes are empty, so the layout is the same either way.
  const std::string_view bold = colour ? "\033[1m" : "";
  const std::string_view red = colour ? "\033[1;31m" : "";
  const std::string_view green = colour ? "\033[1;32m" : "";
  const std::string_view reset = colour ? "\033[0m" : "";
  std::string text;
  for (const Problem& problem : result.problems) {
    text += bold;
    text += where;
    // Each problem starts with "where:line:column: 错误:" in the manner of compiler messages.
    text += ':' + std::to_string(problem.line) + ':' +
            std::to_string(problem.column) + ": ";
    text += red;
    text += "错误:";
    text += reset;
    text += bold;
    text += ' ' + problem.text;
    text += reset;
    text += '\n';
    if (header && header->data() != problem.source.data()) {
      text += *header;
      text += '\n';
    }
    // The line as it is, but for control characters, which could steer the
    // terminal; under it, the caret, indented by what the characters before
    // the column take on the screen.
    std::string caret;
    std::string_view rest = problem.source;
    size_t column = 1;
    while (!rest.empty()) {
      // A run of printable ASCII past the caret's column is copied whole.
      if (column >= problem.column) {
        size_t run = 0;
        while (run < rest.size() && rest[run] >= 0x20 && rest[run] < 0x7F) {
          ++run;
        }
        if (run > 0) {
          text.append(rest.substr(0, run));
          rest.remove_prefix(run);
          column += run;
          continue;
        }
      }
      char32_t c = 0;
      size_t size = DecodeUtf8(rest, c);
      // An undecodable byte is copied out as it is and counted one column wide, as U+FFFD is.
      if (size == 0) {
        size = 1;
        c = 0xFFFD;
      }
      const bool control = c < 0x20 || c == 0x7F;
      // Control characters but tab print as '?' and take one column; a tab is copied into the
      // caret too, so it lines up whatever the terminal's tab stops.
      if (control && c != '\t') {
        text += '?';
      } else {
        text.append(rest.substr(0, size));
      }
      if (column < problem.column) {
        if (c == '\t') {
          caret += '\t';
        } else {
          caret.append(control ? 1 : CharWidth(c), ' ');
        }
      }
      rest.remove_prefix(size);
      // Columns count characters, as ColumnAt does, so the caret's column and the problem's agree.
      ++column;
    }
    text += '\n';
    text += caret;
    text += green;
    text += '^';
    text += reset;
    text += '\n';
  }
  // The text is built whole and written once, then flushed, so one call's lines reach the stream
  // together.
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

LogSplitter::Entry LogSplitter::Split(std::string_view record) {
  Entry entry;
  // The record's first line is the id then its parents separated by spaces; the rest after the
  // first newline is the message, empty when there is no newline.
  const size_t feed = record.find('\n');
  std::string_view first = record.substr(0, feed);
  entry.message = feed == std::string_view::npos ? std::string_view{}
                                                 : record.substr(feed + 1);
  const size_t space = first.find(' ');
  // With no space the whole first line is the id and no parent is counted.
  entry.id = first.substr(0, space);
  if (space != std::string_view::npos) {
    std::string_view parents = first.substr(space + 1);
    while (!parents.empty()) {
      const size_t next = parents.find(' ');
      // Empty words between doubled spaces are not counted: "abc d  e" has two parents.
      if (next != 0) ++entry.parents;
      parents.remove_prefix(next == std::string_view::npos ? parents.size()
                                                           : next + 1);
    }
  }
  return entry;
}

// The three counts are given as passed, without checking that they add up.
std::string RangeSummary(size_t checked, size_t skipped, size_t broken) {
  return "已检查 " + std::to_string(checked) + " 个提交，跳过 " +
         std::to_string(skipped) + " 个，不符合约定 " + std::to_string(broken) +
         " 个";
}

}  // namespace gitcmt
