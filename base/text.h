// SPDX-License-Identifier: MIT
// Text helpers shared by the dialogue and the git hand-off.
#ifndef BASE_TEXT_H_
#define BASE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace gitcmt {

/// Returns `text` without its leading and trailing white space, where white
/// space is every character with the Unicode White_Space property: tab, line
/// feed, vertical tab, form feed, carriage return, space, U+0085, U+00A0,
/// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
/// Inner white space stays. Bytes that are not valid UTF-8 are never white
/// space and are kept as they are; nothing is read outside `text`.
[[nodiscard]] std::string_view TrimSpace(std::string_view text);

/// Whether `a` and `b` are equal but for the case of their ASCII letters.
[[nodiscard]] bool EqualIgnoringAsciiCase(std::string_view a,
                                          std::string_view b);

/// Returns `text` without its leading white space.
[[nodiscard]] std::string_view TrimLeadingSpace(std::string_view text);

/// Whether `text` starts with a white-space character (as `TrimSpace` counts
/// them); looks at that one character only.
[[nodiscard]] bool StartsWithSpace(std::string_view text);

/// Whether `text` ends with a white-space character; looks at that one
/// character only.
[[nodiscard]] bool EndsWithSpace(std::string_view text);

/// Trims `text` in place, as `TrimSpace` does, without copying what stays
/// more than once.
void TrimSpaceInPlace(std::string& text);

/// Returns `text` in double quotes, fit for one line of output: a quote or
/// backslash gets a backslash before it; the bytes BEL, BS, FF, LF, CR, TAB
/// and VT become \a \b \f \n \r \t \v; other bytes below 0x20, 0x7f and
/// bytes that are not part of valid UTF-8 become \x and two hex digits;
/// valid characters that do not print (C1 controls, format characters such
/// as U+200B, the line and paragraph separators, spaces other than U+0020)
/// become \u and four hex digits, or \U and eight above U+FFFF. Every other
/// character stays as it is, so "是" stays "是".
[[nodiscard]] std::string Quote(std::string_view text);

/// Returns the length of the UTF-8 sequence that `lead` starts: 1 for an
/// ASCII byte, 2 to 4 for a lead byte, and 0 for a byte that starts none (a
/// continuation byte, 0xC0, 0xC1, 0xF5 and above).
[[nodiscard]] size_t Utf8SequenceLength(unsigned char lead);

/// Decodes the UTF-8 character at the start of `text` into `c` and returns
/// its length; returns 0 when the bytes there are not a whole, valid,
/// shortest-form encoding of a Unicode scalar value (then `c` means
/// nothing).
[[nodiscard]] size_t DecodeUtf8(std::string_view text, char32_t& c);

/// Calls `take(line, number)` for each line of `text`, without its line
/// feed, numbering them from 1. A last line without a line feed counts; an
/// empty text has no lines.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
  size_t number = 0;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    take(text.substr(0, feed), ++number);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
  }
}

}  // namespace gitcmt

#endif  // BASE_TEXT_H_
