// SPDX-License-Identifier: MIT
#include "release/notes.h"

#include "base/text.h"
#include "convention/full_width.h"
#include "convention/header.h"
#include "convention/message.h"

namespace gitcmt {
namespace {

// The start git gives the header of a commit made by `git revert`. Only a header that
// `IsSkippedHeader` passes over and that starts with this is read as a revert; every other skipped
// header stays kLeftOut.
constexpr std::string_view kRevert = "Revert \"";

// Whether `reading` is in the general convention (see `ReadHeader`).
bool InGrammar(const Header& reading) {
  // Passed to `HalfWidthReading` for a header `ReadHeader` refused. It holds when the type is a
  // type word, a scope that is written is not blank after its leading space, and the subject is
  // not blank. So "feat(): x" fails it.
  return IsTypeWord(reading.type) &&
         (!reading.scoped || !TrimLeadingSpace(reading.scope).empty()) &&
         !TrimLeadingSpace(reading.subject).empty();
}

// Both ways of writing a revert end here, so the "Revert \"" form and the type "revert" fill the
// note the same way.
void ReadRevert(std::span<const MessageLine> lines, CommitNote& note) {
  note.kind = CommitNote::Kind::kRevert;
  note.revert_header = std::string(lines.front().text);
  note.reverted = std::string(RevertedCommit(lines));
}

}  // namespace

bool CommitNote::HasTypeSection() const {
  // A type the convention lacks (nullptr) or one with an empty changelog heading has no section of
  // its own.
  return kind == Kind::kChange && type != nullptr && !type->changelog.empty();
}

bool CommitNote::Shows() const {
  // A breaking change shows even without a known type. For example, "build(deps)" with a
  // BREAKING-CHANGE footer shows while its type stays nullptr.
  return kind == Kind::kRevert || HasTypeSection() ||
         (kind == Kind::kChange && breaking);
}

Bump CommitNote::CallsFor() const {
  if (kind == Kind::kRevert) return Bump::kPatch;
  if (kind != Kind::kChange) return Bump::kNone;
  // The breaking check comes before the type's bump, so "chore!:" calls for a major release even
  // though chore alone calls for none.
  if (breaking) return Bump::kMajor;
  return type == nullptr ? Bump::kNone : type->bump;
}

CommitNote ReadCommitNote(std::string_view message, size_t parents,
                          const Convention& convention) {
  CommitNote note;
  // A merge is left out before its message is read, whatever header it has.
  if (parents > 1) return note;
  // git stored the message as it is: only its white space is cleaned up.
  const CleanupRules rules{.verbatim = false,
                           .strip_comments = false,
                           .cut_at_scissors = false,
                           .comment = "#"};
  const std::vector<MessageLine> lines = CleanUp(message, rules);
  // An empty or all-white-space message cleans up to no lines and stays kLeftOut.
  if (lines.empty()) return note;
  const std::string_view line = lines.front().text;
  if (IsSkippedHeader(line)) {
    if (line.starts_with(kRevert)) ReadRevert(lines, note);
    return note;
  }
  const std::optional<Header> header = ReadHeader(line);
  if (!header) {
    note.kind = CommitNote::Kind::kNonConforming;
    note.full_width = HalfWidthReading(line, InGrammar).has_value();
    return note;
  }
  // This is checked before the convention's types, so a revert written as a type never becomes a
  // kChange, in any letter case.
  if (EqualIgnoringAsciiCase(header->type, "revert")) {
    ReadRevert(lines, note);
    return note;
  }
  note.kind = CommitNote::Kind::kChange;
  note.type = convention.FindTypeIgnoringCase(header->type);
  note.scope = std::string(TrimSpace(header->scope));
  note.subject = std::string(TrimSpace(header->subject));
  Footers footers = ReadFooters(lines);
  note.breaking = std::move(footers.breaking);
  note.closes = std::move(footers.closes);
  // A footer's note wins over the "!". With only "!", the subject becomes the note, as "feat(排版)!:
  // 支持竖排" shows.
  if (!note.breaking && header->breaking) note.breaking = note.subject;
  return note;
}

}  // namespace gitcmt
