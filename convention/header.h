// SPDX-License-Identifier: MIT
// Reading a header line: "TYPE(SCOPE): SUBJECT", "TYPE(SCOPE)!: SUBJECT",
// and, without a scope, "TYPE: SUBJECT" and "TYPE!: SUBJECT".
//
// A scope typed into the dialogue may itself hold "): ", so a header can be
// read in more than one way: `HeaderReadings` hands out every reading in
// turn, each ")" that may end the scope found in one pass over the line, so
// that going through all of them takes time linear in the line's length.
//
// Calling sequence:
//
//   HeaderReadings readings(line);
//   while (std::optional<Header> header = readings.Next()) ...
//   std::optional<Header> header = ReadHeader(line);  // the general reading
//
// Nothing here fails or touches the system.
#ifndef CONVENTION_HEADER_H_
#define CONVENTION_HEADER_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace gitcmt {

/// The parts of one reading of a header line, as views into that line.
struct Header {
  std::string_view type;     ///< everything before the "(" or the ":"
  std::string_view scope;    ///< between the "(" and its closing ")"
  bool scoped = true;        ///< whether there were parentheses
  bool breaking = false;     ///< whether "!" came before the colon
  std::string_view subject;  ///< everything after ": " (may be empty)
};

/// The readings of a header line (without its line feed). When a ":" comes
/// before the first "(", or there is no "(", the one reading has no scope:
/// the type is the text before that ":" (less a "!" at its end, which makes
/// it breaking) and the ":" ends the line or is followed by a space. Else
/// the type is the text before the first "(", and each ")" after it that is
/// followed by ": " or "!: ", or by ":" or "!:" that end the line, gives a
/// reading whose scope runs up to it, in the order of the line. Nothing is
/// judged: the type may be any text, and the scope and the subject may be
/// empty or hold white space; the callers apply their own rules.
///
/// Example: "feat(a): b): c" reads as the scope "a" with the subject
/// "b): c", then as the scope "a): b" with the subject "c".
class HeaderReadings {
 public:
  explicit HeaderReadings(std::string_view line);

  /// The next reading, or no value when there are no more.
  [[nodiscard]] std::optional<Header> Next();

 private:
  std::string_view line_;
  size_t open_ = 0;  // the "(" of the scope
  size_t next_ = 0;  // where to look for the next ")"
  bool scoped_ = true;
  bool done_ = false;
};

/// Whether `type` is a word of the grammar: one or more ASCII letters,
/// digits, "-" or "_".
[[nodiscard]] bool IsTypeWord(std::string_view type);

/// Reads `line` in the general convention: the first reading of
/// `HeaderReadings` whose type is a word, whose scope, when there are
/// parentheses, holds more than white space, and whose subject does too;
/// of those, the first whose scope has no white space at its ends and whose
/// subject starts with none (as the dialogue writes them), when there is
/// one. Returns no value when no reading fits.
[[nodiscard]] std::optional<Header> ReadHeader(std::string_view line);

}  // namespace gitcmt

#endif  // CONVENTION_HEADER_H_
