// SPDX-License-Identifier: MIT
// The commit convention in one place: the eight commit types, the layout of
// a message from the answers of the dialogue, and its inverse, a message
// taken back apart into those answers. Everything that reads a header (the
// scope completion, the check of a message) goes through `ParseHeader`, so
// that what the tool writes and what it reads never drift apart.
//
// Calling sequence:
//
//   std::string message = GenerateCommit(commit);
//   std::optional<Commit> again = ParseCommit(message);  // the same answers
//   std::optional<Header> header = ParseHeader("feat(ui)!: drop v1");
//
// Nothing here fails or touches the system: a text that does not follow the
// convention is told by an absent result.
#ifndef CONVENTION_CONVENTION_H_
#define CONVENTION_CONVENTION_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace gitcmt {

/// The commit types, in the order they are listed and numbered from 1.
inline constexpr std::array<CommitType, 8> CommitTypes = {{
    {"feat", "新的功能"},
    {"fix", "修补错误"},
    {"docs", "文档修改"},
    {"style", "格式变化"},
    {"refactor", "重构代码"},
    {"perf", "性能提高"},
    {"test", "测试用例"},
    {"chore", "构建变动"},
}};

/// Returns the catalogue entry whose name is exactly `name` (case matters),
/// or nullptr.
[[nodiscard]] const CommitType* FindCommitType(std::string_view name);

/// Returns the message text for `commit`: the header "type(scope): subject",
/// two line feeds, then the body, "BREAKING CHANGE: " with the note, and
/// "Closes fix " with the issues, each only when present. The body and the
/// note are each followed by two line feeds; the issues end the text with no
/// line feed after them. The texts are copied as they are.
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

/// The parts of a header line "TYPE(SCOPE): SUBJECT" or
/// "TYPE(SCOPE)!: SUBJECT", as views into that line.
struct Header {
  std::string_view type;     ///< everything before the first "("
  std::string_view scope;    ///< between that "(" and its closing ")"
  bool breaking = false;     ///< whether "!" came before the colon
  std::string_view subject;  ///< everything after ": " (may be empty)
};

/// Splits a header line (without its line feed) into its parts. The type is
/// the text before the first "("; the scope runs from there up to the first
/// ")" that is followed by ": " or "!: ", or by ":" or "!:" that end the
/// line (then the subject is empty). Returns no value when the line has no
/// such ")". Nothing is judged here: the type may be any text, and the scope
/// and the subject may be empty or hold white space; the callers apply their
/// own rules to the parts.
///
/// Example: "feat(a(b): x" has the type "feat", the scope "a(b" and the
/// subject "x".
///
/// A scope typed into the dialogue may itself hold "): ", so a header can
/// be read in more than one way: `reading` 1, 2, ... ends the scope at the
/// second, third, ... such ")" instead, and gives no value when there are
/// not that many.
[[nodiscard]] std::optional<Header> ParseHeader(std::string_view line,
                                                size_t reading = 0);

/// Takes a message laid out by `GenerateCommit` back apart into the answers
/// it was made of: the header by the first reading of `ParseHeader` with a
/// type of the catalogue and a scope and a subject that are trimmed and not
/// empty (one without "!" before one with it), then, from the end, "Closes fix
/// " and the issues when the text does not end in a line feed, the paragraph of
/// "BREAKING CHANGE: " and the note, and the body as what is left between them.
/// Returns no value when the header does not fit. Laying the result out again
/// gives `message` back for every message that `GenerateCommit` makes; where
/// two sets of answers make the same text (a body that is itself "BREAKING
/// CHANGE: ..." with no note), the note is the reading taken. A message that
/// git has cleaned up (with one line feed at its end) is read as its layout.
[[nodiscard]] std::optional<Commit> ParseCommit(std::string_view message);

}  // namespace gitcmt

#endif  // CONVENTION_CONVENTION_H_
