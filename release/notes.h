// SPDX-License-Identifier: MIT
// What one commit gives a changelog: read from its message with the grammar
// of the check (check/check.h), so that a commit counts exactly when the
// check lets it pass.
//
// Calling sequence:
//
//   CommitNote note = ReadCommitNote(message, parents);
//   if (note.kind == CommitNote::Kind::kChange && note.Shows()) ...
//
// Nothing here fails or touches the system.
#ifndef RELEASE_NOTES_H_
#define RELEASE_NOTES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// The changelog's view of one commit.
struct CommitNote {
  enum class Kind {
    kLeftOut,        ///< a merge, fixup!/squash!/amend!, a version, empty
    kNonConforming,  ///< a message that does not follow the convention
    kChange,         ///< a message that follows it
    kRevert,         ///< a 'Revert "..."' commit
  } kind = Kind::kLeftOut;
  /// For kNonConforming: whether only full-width punctuation kept the header
  /// from conforming.
  bool full_width = false;
  /// For kChange: the catalogue type, the scope and the subject as written.
  const CommitType* type = nullptr;
  std::string scope;
  std::string subject;
  /// For kChange: the note of a breaking change: the text of its "BREAKING
  /// CHANGE:" or "BREAKING-CHANGE:" paragraph, or the subject when the header
  /// has only "!".
  std::optional<std::string> breaking;
  /// The numbers of the issues it closes ("12"), in order, each once: the
  /// "#N" of lines that start with "Closes ", "Fixes " or "Resolves " (the
  /// dialogue's "Closes fix ..." among them), in any case.
  std::vector<std::string> closes;
  /// For kRevert: its header, and the commit it names in "This reverts
  /// commit <id>." (empty when it names none).
  std::string revert_header;
  std::string reverted;

  /// Whether the changelog lists it: a breaking change, a feat, fix or perf,
  /// or a revert.
  [[nodiscard]] bool Shows() const;
  /// Whether it is a feat, fix or perf (and so has a section of its type).
  [[nodiscard]] bool HasTypeSection() const;
};

/// Reads the message of a commit with `parents` parents, as git stored it.
[[nodiscard]] CommitNote ReadCommitNote(std::string_view message,
                                        size_t parents);

}  // namespace gitcmt

#endif  // RELEASE_NOTES_H_
