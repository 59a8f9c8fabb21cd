// SPDX-License-Identifier: MIT
// What one commit gives a changelog: read from its message in the general
// convention (convention/header.h), whatever types the team enforces, and
// placed by the team's convention (convention/rules.h).
//
// Calling sequence:
//
//   CommitNote note = ReadCommitNote(message, parents, convention);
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

#include "convention/rules.h"

namespace gitcmt {

/// The changelog's view of one commit.
struct CommitNote {
  enum class Kind {
    kLeftOut,        ///< a merge, fixup!/squash!/amend!, a version, empty
    kNonConforming,  ///< a header outside the general convention
    kChange,         ///< a header in it
    kRevert,         ///< 'Revert "..."' or a header of type revert
  } kind = Kind::kLeftOut;
  /// For kNonConforming: whether only full-width punctuation kept the header
  /// out of the convention.
  bool full_width = false;
  /// For kChange: the convention's type (matched in any case of its
  /// letters; nullptr for a type the convention does not have), the scope
  /// (empty when there is none) and the subject.
  const TypeRule* type = nullptr;
  std::string scope;
  std::string subject;
  /// For kChange: the note of a breaking change: the text of its "BREAKING
  /// CHANGE:" or "BREAKING-CHANGE:" paragraph, or the subject when the header
  /// has only "!".
  std::optional<std::string> breaking;
  /// The numbers of the issues it closes (see `ReadFooters`).
  std::vector<std::string> closes;
  /// For kRevert: its header, and the commit it names in "This reverts
  /// commit <id>." (empty when it names none).
  std::string revert_header;
  std::string reverted;

  /// Whether the changelog lists it: a breaking change, a change of a type
  /// with a changelog section, or a revert.
  [[nodiscard]] bool Shows() const;
  /// Whether it is a change of a type with a changelog section.
  [[nodiscard]] bool HasTypeSection() const;
  /// The release it calls for: a major one for a breaking change, a patch
  /// for a revert, its type's otherwise.
  [[nodiscard]] Bump CallsFor() const;
};

/// Reads the message of a commit with `parents` parents, as git stored it,
/// under `convention`.
[[nodiscard]] CommitNote ReadCommitNote(
    std::string_view message, size_t parents,
    const Convention& convention = DefaultConvention());

}  // namespace gitcmt

#endif  // RELEASE_NOTES_H_
