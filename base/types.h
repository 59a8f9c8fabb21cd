// SPDX-License-Identifier: MIT
// The records that the dialogue fills, the message layout reads and the entry
// owns, and the one failure value that crosses module lines.
//
// Texts are byte strings holding UTF-8 as typed; nothing here validates or
// re-encodes them.
#ifndef BASE_TYPES_H_
#define BASE_TYPES_H_

#include <optional>
#include <string>
#include <string_view>

namespace gitcmt {

/// One entry of the fixed commit-type catalogue: the keyword that opens the
/// message header and a short Chinese description shown in the list.
struct CommitType {
  std::string_view Name;
  std::string_view Description;
};

/// The answers of one dialogue. `Type` refers to a catalogue entry and is
/// always set; `Scope` and `Subject` are never empty; the three optional texts
/// are either absent or non-empty, never an empty string.
struct Commit {
  const CommitType& Type;
  std::string Scope;
  std::string Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};

/// A failed operation, told as one line of text without a trailing line feed.
struct Failure {
  std::string text;
};

}  // namespace gitcmt

#endif  // BASE_TYPES_H_
