// SPDX-License-Identifier: MIT
// The layout of a message from the answers of the dialogue, and its
// inverse, a message taken back apart into those answers. Headers are read
// as convention/header.h reads them everywhere, so that what the tool
// writes and what it reads never drift apart.
//
// Calling sequence:
//
//   std::string message = GenerateCommit(commit);
//   std::optional<Commit> again = ParseCommit(message, convention);
//
// Nothing here fails or touches the system: a text that does not follow the
// convention is told by an absent result.
#ifndef CONVENTION_CONVENTION_H_
#define CONVENTION_CONVENTION_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "convention/rules.h"

namespace gitcmt {

/// Returns the message text for `commit`: the header "type(scope): subject"
/// ("type: subject" when the scope is empty), two line feeds, then the body,
/// "BREAKING CHANGE: " with the note, and "Closes fix " with the issues, each
/// only when present. The body and the note are each followed by two line
/// feeds; the issues end the text with no line feed after them. The texts are
/// copied as they are.
///
/// Example:
///
///   fix(parser): handle empty input\n
///   \n
///   Closes fix #12
[[nodiscard]] std::string GenerateCommit(const Commit& commit);

/// Returns the same text, built in the storage of the body when there is
/// one, so that a huge body is never held twice: the body is moved from and
/// left unspecified.
[[nodiscard]] std::string GenerateCommit(Commit&& commit);

/// Takes a message laid out by `GenerateCommit` back apart into the answers
/// it was made of: the header by the first reading of `HeaderReadings` with
/// a type of `convention` and a scope and a subject that are trimmed and not
/// empty, or no scope at all (one without "!" before one with it), then, from
/// the end, "Closes fix " and the issues when the text does not end in a line
/// feed, the paragraph of "BREAKING CHANGE: " and the note, and the body as
/// what is left between them. Returns no value when the header does not fit.
/// Laying the result out again gives `message` back for every message that
/// `GenerateCommit` makes; where two sets of answers make the same text (a body
/// that is itself "BREAKING CHANGE: ..." with no note), the note is the reading
/// taken. A message that git has cleaned up (with one line feed at its end) is
/// read as its layout.
[[nodiscard]] std::optional<Commit> ParseCommit(std::string_view message,
                                                const Convention& convention);

}  // namespace gitcmt

#endif  // CONVENTION_CONVENTION_H_
