// SPDX-License-Identifier: MIT
#include "release/notes.h"

#include <algorithm>

#include "base/text.h"
#include "check/check.h"
#include "convention/convention.h"

namespace gitcmt {
namespace {

constexpr std::string_view kRevert = "Revert \"";
constexpr std::string_view kRevertsCommit = "This reverts commit ";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// The line starts with `word` and a space, in any case of its letters.
bool StartsWithWord(std::string_view line, std::string_view word) {
  if (line.size() <= word.size() || line[word.size()] != ' ') return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Adds each "#N" of `line` to `closes`, once.
void AddIssues(std::string_view line, std::vector<std::string>& closes) {
  for (size_t at = line.find('#'); at != std::string_view::npos;
       at = line.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == at + 1) continue;
    std::string number(line.substr(at + 1, end - at - 1));
    if (std::find(closes.begin(), closes.end(), number) == closes.end()) {
      closes.push_back(std::move(number));
    }
  }
}

// The note of a "BREAKING CHANGE:" paragraph that starts at `lines[first]`:
// the rest of that line and the lines up to the paragraph's end.
std::string BreakingNote(std::span<const MessageLine> lines, size_t first,
                         size_t prefix) {
  std::string note(TrimSpace(lines[first].text.substr(prefix)));
  for (size_t i = first + 1; i < lines.size() && !lines[i].text.empty(); ++i) {
    note += '\n';
    note += lines[i].text;
  }
  return note;
}

}  // namespace

bool CommitNote::HasTypeSection() const {
  if (kind != Kind::kChange || type == nullptr) return false;
  return type->Name == "feat" || type->Name == "fix" || type->Name == "perf";
}

bool CommitNote::Shows() const {
  return kind == Kind::kRevert || HasTypeSection() ||
         (kind == Kind::kChange && breaking);
}

CommitNote ReadCommitNote(std::string_view message, size_t parents) {
  CommitNote note;
  if (parents > 1) return note;
  // git stored the message as it is: only its white space is cleaned up.
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = false,
                           .cut_at_scissors = false,
                           .comment = "#"};
  const std::vector<MessageLine> lines = CleanUp(message, rules);
  const CheckResult result = CheckLines(lines);
  if (result.verdict == CheckResult::Verdict::kBroken) {
    note.kind = CommitNote::Kind::kNonConforming;
    note.full_width = result.corrected_header.has_value();
    return note;
  }
  if (result.verdict == CheckResult::Verdict::kSkipped) {
    if (lines.empty() || !lines.front().text.starts_with(kRevert)) return note;
    note.kind = CommitNote::Kind::kRevert;
    note.revert_header = std::string(lines.front().text);
    for (const MessageLine& line : lines) {
      if (!line.text.starts_with(kRevertsCommit)) continue;
      std::string_view id = line.text.substr(kRevertsCommit.size());
      size_t n = 0;
      while (n < id.size() && IsHex(id[n])) ++n;
      note.reverted = std::string(id.substr(0, n));
      break;
    }
    return note;
  }
  const std::optional<Header> header = ConformingHeader(lines.front().text);
  if (!header) return note;  // the check and the reading disagree: leave out
  note.kind = CommitNote::Kind::kChange;
  note.type = FindCommitType(header->type);
  note.scope = std::string(header->scope);
  note.subject = std::string(header->subject);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    const bool starts_paragraph = lines[i - 1].text.empty() || i == 1;
    if (!note.breaking && starts_paragraph) {
      for (std::string_view token : {"BREAKING CHANGE:", "BREAKING-CHANGE:"}) {
        if (text.starts_with(token)) {
          note.breaking = BreakingNote(lines, i, token.size());
          break;
        }
      }
    }
    if (StartsWithWord(text, "closes") || StartsWithWord(text, "fixes") ||
        StartsWithWord(text, "resolves")) {
      AddIssues(text, note.closes);
    }
  }
  if (note.breaking && note.breaking->empty()) note.breaking.reset();
  if (!note.breaking && header->breaking) note.breaking = note.subject;
  return note;
}

}  // namespace gitcmt
