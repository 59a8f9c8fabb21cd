// SPDX-License-Identifier: MIT
#include "check/check.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.h"
#include "convention/convention.h"

namespace gitcmt {
namespace {

constexpr std::string_view kCutLine =
    " ------------------------ >8 ------------------------";
// The characters that git tries, in this order, for core.commentChar=auto.
constexpr std::string_view kAutoCandidates = "#;@!$%^&|:";

// git's own idea of white space at the end of a line (its isspace()).
constexpr std::string_view kTrailingSpace = " \t\n\r";

bool IsAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') ||
         (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Calls `take(line, number)` for each line of `text`, without its line feed.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
  size_t number = 0;
  while (!text.empty()) {
    size_t feed = text.find('\n');
    take(text.substr(0, feed), ++number);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsVersionTagChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '.' || c == '-';
}

// "1.2.3", "v2.0.0-rc.1", "1.0.0+build.5": two or more numbers joined by
// dots, then optional pre-release and build parts.
bool IsVersion(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  size_t numbers = 0;
  while (true) {
    size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) ++digits;
    if (digits == 0) return false;
    ++numbers;
    text.remove_prefix(digits);
    if (!text.starts_with('.') || text.size() < 2 || !IsDigit(text[1])) break;
    text.remove_prefix(1);
  }
  if (numbers < 2) return false;
  for (char mark : {'-', '+'}) {
    if (!text.starts_with(mark)) continue;
    text.remove_prefix(1);
    size_t n = 0;
    while (n < text.size() && IsVersionTagChar(text[n]) &&
           !(mark == '-' && text[n] == '+')) {
      ++n;
    }
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return text.empty();
}

// The column of the byte at `offset` of `line`, counting characters from 1
// (a byte that is not part of valid UTF-8 counts as one).
size_t ColumnAt(std::string_view line, size_t offset) {
  size_t column = 1;
  for (size_t i = 0; i < offset && i < line.size(); ++column) {
    char32_t c = 0;
    const size_t size = DecodeUtf8(line.substr(i), c);
    i += size == 0 ? 1 : size;
  }
  return column;
}

// How many columns `c` takes on a terminal: 2 for the wide East Asian
// characters, 0 for combining marks, 1 otherwise.
size_t CharWidth(char32_t c) {
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) ||
      (c >= 0xFE20 && c <= 0xFE2F)) {
    return 0;
  }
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

std::string AllowedTypes() {
  std::string list;
  for (const CommitType& type : CommitTypes) {
    if (!list.empty()) list += "、";
    list += type.Name;
  }
  return list;
}

// Whether `word`, without the white space at its ends, holds white space
// or a quote: then it is no word that was meant as a type ("Revert \"fix",
// "my feat", "\"feat\""), and the header is told as not of the form.
bool HoldsSpaceOrQuote(std::string_view word) {
  std::string_view rest = TrimSpace(word);
  while (!rest.empty()) {
    char32_t c = 0;
    size_t size = DecodeUtf8(rest, c);
    if (size == 0) size = 1;
    if (c == '"' || c == '\'' || TrimSpace(rest.substr(0, size)).empty()) {
      return true;
    }
    rest.remove_prefix(size);
  }
  return false;
}

Problem FormProblem(const MessageLine& header) {
  return {
      header.number, 1,
      "头部 '" + std::string(header.text) + "' 不是 '类型(范围): 描述' 的形式",
      header.text};
}

Problem TypeProblem(const MessageLine& header, std::string_view type) {
  if (HoldsSpaceOrQuote(type)) return FormProblem(header);
  std::string text = "未知的提交类型 '" + std::string(type) +
                     "'，允许的类型为 " + AllowedTypes();
  if (std::string_view close = CloseType(type); !close.empty()) {
    text += "；是否想写 '" + std::string(close) + "'?";
  }
  return {header.number, 1, std::move(text), header.text};
}

// The first broken rule of the scope and the subject of one reading of
// the header, if any.
std::optional<Problem> ReadingProblem(const MessageLine& header,
                                      const Header& reading) {
  const std::string_view line = header.text;
  auto at = [&](size_t offset, std::string text) {
    return Problem{header.number, ColumnAt(line, offset), std::move(text),
                   line};
  };
  const size_t scope_at =
      static_cast<size_t>(reading.scope.data() - line.data());
  if (reading.scope.empty()) {
    return at(scope_at, "范围为空，'(' 和 ')' 之间应写明本次提交的影响范围");
  }
  std::string_view trimmed = TrimSpace(reading.scope);
  if (trimmed.size() != reading.scope.size()) {
    const size_t offset =
        trimmed.empty() || trimmed.data() != reading.scope.data()
            ? scope_at
            : scope_at + trimmed.size();
    return at(offset, "范围 '" + std::string(reading.scope) +
                          "' 的首尾有空白，范围的首尾不能有空白");
  }
  const size_t subject_at =
      reading.subject.empty()
          ? line.size()
          : static_cast<size_t>(reading.subject.data() - line.data());
  if (reading.subject.empty()) {
    return at(subject_at, "描述为空，': ' 之后应有简短描述");
  }
  if (TrimSpace(reading.subject).data() != reading.subject.data()) {
    return at(subject_at, "描述以空白开头，': ' 之后应紧接着描述");
  }
  return std::nullopt;
}

// The first broken rule of the header, if any.
std::optional<Problem> HeaderProblem(const MessageLine& header) {
  const std::string_view line = header.text;
  auto at = [&](size_t offset, std::string text) {
    return Problem{header.number, ColumnAt(line, offset), std::move(text),
                   line};
  };
  if (std::optional<Header> parts = ParseHeader(line)) {
    if (FindCommitType(parts->type) == nullptr) {
      return TypeProblem(header, parts->type);
    }
    std::optional<Problem> problem = ReadingProblem(header, *parts);
    // A scope that holds "): " itself, as the dialogue lets one be typed,
    // conforms when a later reading of the header does.
    for (size_t reading = 1; problem; ++reading) {
      std::optional<Header> later = ParseHeader(line, reading);
      if (!later) break;
      if (!ReadingProblem(header, *later)) return std::nullopt;
    }
    return problem;
  }
  const size_t open = line.find('(');
  if (open != std::string_view::npos) {
    std::string_view type = line.substr(0, open);
    if (FindCommitType(type) == nullptr) return TypeProblem(header, type);
    const size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) {
      return at(line.size(), "范围缺少 ')'，头部应为 '" + std::string(type) +
                                 "(范围): 描述'");
    }
    return at(close + 1, "范围之后是 '" + std::string(line.substr(close + 1)) +
                             "'，应为 ': ' 或 '!: ' 再接描述");
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return FormProblem(header);
  std::string_view type = line.substr(0, colon);
  if (type.ends_with('!')) type.remove_suffix(1);
  if (FindCommitType(type) == nullptr) return TypeProblem(header, type);
  return at(type.size(), "类型 '" + std::string(type) +
                             "' 之后缺少范围，头部应为 '" + std::string(type) +
                             "(范围): 描述'");
}

// A character of the grammar as a Chinese input method types it unless
// it is switched to half-width, what it should be, and the diagnostic's
// words for it.
struct FullWidthForm {
  std::string_view full;
  std::string_view half;
  std::string_view what;
};

constexpr FullWidthForm kFullOpen = {"（", "(", "全角左括号 '（' 应为半角 '('"};
constexpr FullWidthForm kFullClose = {"）", ")",
                                      "全角右括号 '）' 应为半角 ')'"};
constexpr FullWidthForm kFullBang = {"！", "!", "全角感叹号 '！' 应为半角 '!'"};
constexpr FullWidthForm kFullColon = {"：", ":", "全角冒号 '：' 应为半角 ':'"};
constexpr FullWidthForm kFullSpace = {"\u3000", " ",
                                      "全角空格 '\u3000' 应为半角空格 ' '"};

// One change of a header to its half-width form: `size` bytes at `offset`
// become `half` (a size of 0 puts `half` in).
struct Edit {
  size_t offset = 0;
  size_t size = 0;
  std::string_view half;
  std::string_view what;
};

// Steps over the half-width or the full-width `form` at `at` of `line`,
// noting the change of a full-width one; false when neither is there.
bool Take(std::string_view line, size_t& at, const FullWidthForm& form,
          std::vector<Edit>& edits) {
  const std::string_view rest = line.substr(at);
  if (rest.starts_with(form.half)) {
    at += form.half.size();
    return true;
  }
  if (!rest.starts_with(form.full)) return false;
  edits.push_back({at, form.full.size(), form.half, form.what});
  at += form.full.size();
  return true;
}

std::string Apply(std::string_view line, const std::vector<Edit>& edits) {
  std::string fixed;
  size_t done = 0;
  for (const Edit& edit : edits) {
    fixed.append(line.substr(done, edit.offset - done));
    fixed.append(edit.half);
    done = edit.offset + edit.size;
  }
  fixed.append(line.substr(done));
  return fixed;
}

// The problem of a header that breaks the rules only by full-width
// punctuation where the grammar has its own: the "(" after the type, the
// ")" that ends the scope, the "!" and the ":" after it and the space after
// the colon (which a full-width colon may go without, as it looks spaced).
// The same characters in the scope and the subject are text and stay.
// Gives the header with those characters half-width, the first of them
// named, when it then conforms.
std::optional<std::pair<Problem, std::string>> FullWidthProblem(
    const MessageLine& header) {
  const std::string_view line = header.text;
  for (const CommitType& type : CommitTypes) {
    if (!line.starts_with(type.Name)) continue;
    std::vector<Edit> edits;
    size_t scope_at = type.Name.size();
    if (!Take(line, scope_at, kFullOpen, edits)) continue;
    const size_t opened = edits.size();
    // Each ")" or "）" may end the scope; the first that gives a header
    // that conforms does.
    for (size_t close = scope_at; close < line.size(); ++close) {
      edits.resize(opened);
      size_t at = close;
      if (!Take(line, at, kFullClose, edits)) continue;
      const bool breaking = Take(line, at, kFullBang, edits);
      const size_t before_colon = edits.size();
      if (!Take(line, at, kFullColon, edits)) continue;
      if (!Take(line, at, kFullSpace, edits)) {
        if (edits.size() == before_colon) continue;
        edits.push_back({at, 0, " ", {}});
      }
      if (edits.empty()) continue;
      // The edits leave the scope's and the subject's text as it is, so the
      // reading that this ")" gives is judged on the line as written.
      const Header reading = {.type = type.Name,
                              .scope = line.substr(scope_at, close - scope_at),
                              .breaking = breaking,
                              .subject = line.substr(at)};
      if (ReadingProblem(header, reading)) continue;
      const std::string fixed = Apply(line, edits);
      const Edit& first = edits.front();
      return std::pair{
          Problem{header.number, ColumnAt(line, first.offset),
                  std::string(first.what) + "；是否想写 '" + fixed + "'?",
                  line},
          fixed};
    }
  }
  return std::nullopt;
}

// The optimal string alignment distance of two short words.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1,
                                     std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

GitSettings ParseConfigList(std::string_view output) {
  GitSettings settings;
  while (!output.empty()) {
    size_t end = output.find('\0');
    std::string_view entry = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
    size_t feed = entry.find('\n');
    if (feed == std::string_view::npos) continue;
    std::string_view key = entry.substr(0, feed);
    std::string value(entry.substr(feed + 1));
    if (key == "core.commentchar" || key == "core.commentstring") {
      settings.comment = std::move(value);
    } else if (key == "commit.cleanup") {
      settings.cleanup = std::move(value);
    }
  }
  return settings;
}

bool CommentsMayMatter(std::string_view text) {
  bool header_seen = false;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (!line.empty() && IsAsciiPunctuation(line.front())) return true;
    if (header_seen) return false;
    header_seen = line.find_first_not_of(kTrailingSpace) != std::string::npos;
  }
  return false;
}

CleanupRules RulesFor(const GitSettings& settings, bool editor_used,
                      std::string_view text) {
  CleanupRules rules;
  const std::string mode = settings.cleanup.value_or("default");
  rules.verbatim = mode == "verbatim";
  // git cuts a verbose commit's message at the scissors line whatever the
  // clean-up; the line is only there when an editor showed the diff.
  rules.cut_at_scissors = editor_used;
  if (mode == "strip") {
    rules.strip_comments = true;
  } else if (mode != "verbatim" && mode != "whitespace" && mode != "scissors") {
    rules.strip_comments = editor_used;
  }
  if (settings.comment && !settings.comment->empty()) {
    rules.comment =
        *settings.comment == "auto" ? AutoComment(text) : *settings.comment;
  }
  return rules;
}

std::string AutoComment(std::string_view text) {
  std::array<bool, kAutoCandidates.size()> starts{};
  std::optional<char> scissors;
  std::optional<char> last;
  ForEachLine(text, [&](std::string_view line, size_t) {
    if (line.empty()) return;
    size_t k = kAutoCandidates.find(line.front());
    if (k == std::string_view::npos) return;
    starts[k] = true;
    last = line.front();
    if (line.substr(1) == kCutLine && !scissors) scissors = line.front();
  });
  if (scissors) return std::string(1, *scissors);
  size_t used = 0;
  while (used < starts.size() && starts[used]) ++used;
  if (used <= 1) return "#";
  if (last && kAutoCandidates.find(*last) < used) return std::string(1, *last);
  return std::string(1, kAutoCandidates[used - 1]);
}

std::vector<MessageLine> CleanUp(std::string_view text,
                                 const CleanupRules& rules) {
  if (rules.cut_at_scissors) {
    const std::string cut = rules.comment + std::string(kCutLine) + "\n";
    if (text.starts_with(cut)) {
      text = {};
    } else if (size_t at = text.find("\n" + cut); at != std::string::npos) {
      text = text.substr(0, at + 1);
    }
  }
  std::vector<MessageLine> lines;
  if (rules.verbatim) {
    ForEachLine(text, [&](std::string_view line, size_t number) {
      lines.push_back({line, number});
    });
    return lines;
  }
  size_t blank = 0;  // the number of the last blank line not yet kept
  ForEachLine(text, [&](std::string_view line, size_t number) {
    if (rules.strip_comments && line.starts_with(rules.comment)) return;
    size_t end = line.find_last_not_of(kTrailingSpace);
    if (end == std::string_view::npos) {
      blank = number;
      return;
    }
    if (blank != 0 && !lines.empty()) lines.push_back({{}, blank});
    blank = 0;
    lines.push_back({line.substr(0, end + 1), number});
  });
  return lines;
}

bool IsSkippedHeader(std::string_view header) {
  constexpr std::string_view kMerges[] = {
      "Merge branch '",
      "Merge branches '",
      "Merge tag '",
      "Merge tags '",
      "Merge remote-tracking branch '",
      "Merge remote-tracking branches '",
      "Merge commit '",
      "Merge commits '",
      "Merge pull request #",
  };
  for (std::string_view start : kMerges) {
    if (header.starts_with(start)) return true;
  }
  for (std::string_view start :
       {"Revert \"", "Reapply \"", "fixup! ", "squash! ", "amend! "}) {
    if (header.starts_with(start)) return true;
  }
  return IsVersion(header);
}

CheckResult CheckLines(std::span<const MessageLine> lines) {
  CheckResult result;
  if (lines.empty() || IsSkippedHeader(lines.front().text)) {
    result.verdict = CheckResult::Verdict::kSkipped;
    return result;
  }
  if (std::optional<Problem> problem = HeaderProblem(lines.front())) {
    if (auto full_width = FullWidthProblem(lines.front())) {
      problem = std::move(full_width->first);
      result.corrected_header = std::move(full_width->second);
    }
    result.problems.push_back(std::move(*problem));
  }
  if (lines.size() > 1 && !lines[1].text.empty()) {
    result.problems.push_back(
        {lines[1].number, 1, "头部之后应空一行，再写正文", lines[1].text});
  }
  if (!result.problems.empty()) result.verdict = CheckResult::Verdict::kBroken;
  return result;
}

std::optional<Header> ConformingHeader(std::string_view line) {
  std::optional<Header> first = ParseHeader(line);
  if (!first || FindCommitType(first->type) == nullptr) return std::nullopt;
  const MessageLine header{line, 1};
  for (size_t reading = 0;; ++reading) {
    std::optional<Header> parts = ParseHeader(line, reading);
    if (!parts) return std::nullopt;
    if (!ReadingProblem(header, *parts)) return parts;
  }
}

std::string_view CloseType(std::string_view word) {
  std::string lower(TrimSpace(word));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.size() < 3) return {};
  for (const CommitType& type : CommitTypes) {
    if (lower == type.Name) return type.Name;
  }
  for (const CommitType& type : CommitTypes) {
    if (lower.starts_with(type.Name) || type.Name.starts_with(lower)) {
      return type.Name;
    }
  }
  for (const CommitType& type : CommitTypes) {
    if (Distance(lower, type.Name) <= 1) return type.Name;
  }
  return {};
}

void WriteProblems(std::string_view where, const CheckResult& result,
                   std::optional<std::string_view> header, bool colour,
                   std::ostream& err) {
  const std::string_view bold = colour ? "\033[1m" : "";
  const std::string_view red = colour ? "\033[1;31m" : "";
  const std::string_view green = colour ? "\033[1;32m" : "";
  const std::string_view reset = colour ? "\033[0m" : "";
  std::string text;
  for (const Problem& problem : result.problems) {
    text += bold;
    text += where;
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
      char32_t c = 0;
      size_t size = DecodeUtf8(rest, c);
      if (size == 0) {
        size = 1;
        c = 0xFFFD;
      }
      const bool control = c < 0x20 || c == 0x7F;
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
      ++column;
    }
    text += '\n';
    text += caret;
    text += green;
    text += '^';
    text += reset;
    text += '\n';
  }
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

LogSplitter::Entry LogSplitter::Split(std::string_view record) {
  Entry entry;
  const size_t feed = record.find('\n');
  std::string_view first = record.substr(0, feed);
  entry.message = feed == std::string_view::npos ? std::string_view{}
                                                 : record.substr(feed + 1);
  const size_t space = first.find(' ');
  entry.id = first.substr(0, space);
  if (space != std::string_view::npos) {
    std::string_view parents = first.substr(space + 1);
    while (!parents.empty()) {
      const size_t next = parents.find(' ');
      if (next != 0) ++entry.parents;
      parents.remove_prefix(next == std::string_view::npos ? parents.size()
                                                           : next + 1);
    }
  }
  return entry;
}

std::string RangeSummary(size_t checked, size_t skipped, size_t broken) {
  return "已检查 " + std::to_string(checked) + " 个提交，跳过 " +
         std::to_string(skipped) + " 个，不符合约定 " + std::to_string(broken) +
         " 个";
}

}  // namespace gitcmt
