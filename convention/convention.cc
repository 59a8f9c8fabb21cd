// SPDX-License-Identifier: MIT
#include "convention/convention.h"

#include <utility>

#include "base/text.h"
#include "convention/header.h"

namespace gitcmt {
namespace {

constexpr std::string_view kBreaking = "BREAKING CHANGE: ";
constexpr std::string_view kCloses = "Closes fix ";
constexpr std::string_view kParagraphEnd = "\n\n";

size_t MessageSize(const Commit& commit) {
  size_t size =
      commit.Type.Name.size() + commit.Scope.size() + commit.Subject.size() + 6;
  if (commit.Body) size += commit.Body->size() + 2;
  if (commit.BreakingChange) {
    size += kBreaking.size() + commit.BreakingChange->size() + 2;
  }
  if (commit.Closes) size += kCloses.size() + commit.Closes->size();
  return size;
}

// Appends "type(scope): subject", or "type: subject" without a scope, and
// two line feeds.
void AppendHeader(const Commit& commit, std::string& message) {
  message.append(commit.Type.Name);
  if (!commit.Scope.empty()) {
    message += '(';
    message += commit.Scope;
    message += ')';
  }
  message += ": ";
  message += commit.Subject;
  message += "\n\n";
}

// Appends what follows the body: the note and the issues, when present.
void AppendTail(const Commit& commit, std::string& message) {
  if (commit.BreakingChange) {
    message += kBreaking;
    message += *commit.BreakingChange;
    message += "\n\n";
  }
  if (commit.Closes) {
    message += kCloses;
    message += *commit.Closes;
  }
}

// The last paragraph of `text` (after its last blank line, or all of it).
std::string_view LastParagraph(std::string_view text) {
  size_t cut = text.rfind(kParagraphEnd);
  return cut == std::string_view::npos ? text : text.substr(cut + 2);
}

// Removes `paragraph`, the end of `text`, and the blank line before it.
void DropLastParagraph(std::string_view& text, std::string_view paragraph) {
  text.remove_suffix(paragraph.size());
  if (text.ends_with(kParagraphEnd)) text.remove_suffix(kParagraphEnd.size());
}

}  // namespace

std::string GenerateCommit(const Commit& commit) {
  std::string message;
  message.reserve(MessageSize(commit));
  AppendHeader(commit, message);
  if (commit.Body) {
    message += *commit.Body;
    message += "\n\n";
  }
  AppendTail(commit, message);
  return message;
}

std::string GenerateCommit(Commit&& commit) {
  if (!commit.Body) return GenerateCommit(std::as_const(commit));
  const size_t size = MessageSize(commit);
  std::string header;
  AppendHeader(commit, header);
  // The body stays where it is, unless its storage is too small for the
  // whole message; the header goes in front of it.
  std::string message = std::move(*commit.Body);
  message.reserve(size);
  message.insert(0, header);
  message += "\n\n";
  AppendTail(commit, message);
  return message;
}

std::optional<Commit> ParseCommit(std::string_view message,
                                  const Convention& convention) {
  const size_t feed = message.find('\n');
  const std::string_view line = message.substr(0, feed);
  // The first reading of the header that the dialogue could have written:
  // its answers are trimmed and not empty, and it never writes the "!"
  // (a ")!: " of the layout belongs to the scope), which is taken only when
  // nothing else fits.
  std::optional<Header> header;
  HeaderReadings readings(line);
  while (std::optional<Header> next = readings.Next()) {
    if ((next->scoped && (next->scope.empty() || StartsWithSpace(next->scope) ||
                          EndsWithSpace(next->scope))) ||
        next->subject.empty() || StartsWithSpace(next->subject) ||
        EndsWithSpace(next->subject)) {
      continue;
    }
    if (!header || header->breaking) header = next;
    if (!header->breaking) break;
  }
  if (!header) return std::nullopt;
  const CommitType* type = convention.FindType(header->type);
  if (type == nullptr) return std::nullopt;
  Commit commit{.Type = *type,
                .Scope = std::string(header->scope),
                .Subject = std::string(header->subject),
                .Body = std::nullopt,
                .BreakingChange = std::nullopt,
                .Closes = std::nullopt};
  if (feed == std::string_view::npos) return commit;
  std::string_view rest = message.substr(feed + 1);
  if (rest.empty()) return commit;
  if (rest.front() != '\n') return std::nullopt;
  rest.remove_prefix(1);

  // git's clean-up leaves one line feed at the end, where the layout has
  // two after a paragraph and none after the issues.
  if (rest.ends_with('\n') && !rest.ends_with(kParagraphEnd)) {
    rest.remove_suffix(1);
  }
  if (!rest.ends_with(kParagraphEnd)) {
    std::string_view last = LastParagraph(rest);
    if (last.starts_with(kCloses) && last.size() > kCloses.size()) {
      commit.Closes = std::string(last.substr(kCloses.size()));
      DropLastParagraph(rest, last);
    }
  } else {
    rest.remove_suffix(kParagraphEnd.size());
  }
  std::string_view last = LastParagraph(rest);
  if (last.starts_with(kBreaking) && last.size() > kBreaking.size()) {
    commit.BreakingChange = std::string(last.substr(kBreaking.size()));
    DropLastParagraph(rest, last);
  }
  if (!rest.empty()) commit.Body = std::string(rest);
  return commit;
}

}  // namespace gitcmt
