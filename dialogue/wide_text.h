// SPDX-License-Identifier: MIT
// Text as the terminal editor holds it, in wide characters: how many columns
// it takes, how far the cursor steps over a character and the combining
// marks drawn on it, where a line drawn by libedit ends, the conversions
// from and to UTF-8, and the guard that keeps control characters out of an
// answer. Nothing here touches the terminal or libedit.
//
// Calling sequence: set a UTF-8 character type first (the editor does when
// it opens), since the columns and the conversions follow LC_CTYPE; then
//
//   std::wstring line = Widen(answer);
//   int back = StepBack(line.data(), line.data() + cursor);
//   std::string kept = Narrow(line.data(), line.data() + line.size());
//   DropControlCharacters(kept);
#ifndef DIALOGUE_WIDE_TEXT_H_
#define DIALOGUE_WIDE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace gitcmt {

/// Whether `c` is drawn on top of the character before it (a combining mark,
/// or another character that takes no column), so that the two are edited
/// as one.
[[nodiscard]] bool JoinsPrevious(wchar_t c);

/// How many wide characters the cursor at `cursor`, in a line that starts at
/// `begin`, steps over to the start of the character before it: a character
/// and the marks drawn on it are one step for moving and for deleting.
/// Returns 0 at the start of the line.
[[nodiscard]] int StepBack(const wchar_t* begin, const wchar_t* cursor);

/// How many wide characters the cursor at `cursor`, in a line that ends at
/// `end`, steps over to the end of the character under it and its marks.
/// Returns 0 at the end of the line.
[[nodiscard]] int StepForward(const wchar_t* cursor, const wchar_t* end);

/// How many columns the wide characters from `begin` to `end` take; one that
/// does not print takes one.
[[nodiscard]] size_t WidthOf(const wchar_t* begin, const wchar_t* end);

/// Whether the line from `begin` to `end`, drawn by libedit from the start
/// of a row of `columns` columns, ends exactly at the right margin, so that
/// the cursor after it has gone on to the start of the next row. As libedit
/// draws them, a control character takes two columns (^X), a tab goes on to
/// the next multiple of eight, a character that does not print takes seven
/// or eight (\U+XXXX), and a character that does not fit at the end of a
/// row goes to the next.
[[nodiscard]] bool EndsAtMargin(const wchar_t* begin, const wchar_t* end,
                                size_t columns);

/// Returns `text` (UTF-8) in wide characters; a byte that starts no
/// character is left out.
[[nodiscard]] std::wstring Widen(std::string_view text);

/// Returns the wide characters from `begin` to `end` in UTF-8; one that has
/// no UTF-8 form is left out.
[[nodiscard]] std::string Narrow(const wchar_t* begin, const wchar_t* end);

/// Drops what no key press may put in an answer: bytes below 0x20 but tab,
/// 0x7f, and the C1 control characters U+0080 to U+009F (the editor's names
/// of function keys). The user's own key bindings could otherwise insert
/// them. `text` is UTF-8.
void DropControlCharacters(std::string& text);

/// How many columns `text` (UTF-8) takes on a terminal; a byte that is not
/// part of a character that prints takes one.
[[nodiscard]] size_t DisplayWidth(std::string_view text);

}  // namespace gitcmt

#endif  // DIALOGUE_WIDE_TEXT_H_
