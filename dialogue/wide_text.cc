// SPDX-License-Identifier: MIT
#include "dialogue/wide_text.h"

#include <climits>
#include <cwchar>

namespace gitcmt {

// NUL is excluded although wcwidth gives it 0, so it is never taken for a mark on the character
// before it.
bool JoinsPrevious(wchar_t c) { return c != L'\0' && wcwidth(c) == 0; }

int StepBack(const wchar_t* begin, const wchar_t* cursor) {
  const wchar_t* to = cursor;
  while (to > begin && JoinsPrevious(to[-1])) --to;
  if (to > begin) --to;
  return static_cast<int>(cursor - to);
}

int StepForward(const wchar_t* cursor, const wchar_t* end) {
  const wchar_t* to = cursor;
  // One character is taken, then every mark that follows it.
  if (to < end) ++to;
  while (to < end && JoinsPrevious(*to)) ++to;
  return static_cast<int>(to - cursor);
}

size_t WidthOf(const wchar_t* begin, const wchar_t* end) {
  size_t width = 0;
  for (; begin < end; ++begin) {
    int w = wcwidth(*begin);
    // wcwidth gives -1 for a character that does not print, and it counts as one column here.
    width += w < 0 ? 1 : static_cast<size_t>(w);
  }
  return width;
}

bool EndsAtMargin(const wchar_t* begin, const wchar_t* end, size_t columns) {
  size_t column = 0;
  for (; begin < end; ++begin) {
    const wchar_t c = *begin;
    size_t width;
    if (c == L'\t') {
      width = 8 - column % 8;
    } else if (c < 0x20 || c == 0x7f) {
      width = 2;
    } else if (int w = wcwidth(c); w >= 0) {
      width = static_cast<size_t>(w);
    } else {
      width = c > 0xffff ? 8 : 7;
    }
    // A full row, or a character that would cross the margin, starts a new row. For a中中 at 4
    // columns, a ends at column 1 and the first 中 at 3; the second goes on to the next row and
    // ends at 2.
    if (column == columns || column + width > columns) column = 0;
    column += width;
  }
  // With no columns, nothing can end at the margin.
  return columns > 0 && column == columns;
}

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  std::mbstate_t state = {};
  while (!text.empty()) {
    wchar_t c;
    size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
    // An invalid or incomplete sequence resets the state and skips one byte, so decoding resumes
    // at the next byte.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = {};
      n = 1;
    } else {
      wide += c;
      // A decoded NUL is reported as 0 bytes; it is kept and one byte is consumed.
      if (n == 0) n = 1;
    }
    text.remove_prefix(n);
  }
  return wide;
}

std::string Narrow(const wchar_t* begin, const wchar_t* end) {
  std::string text;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state = {};
  for (; begin < end; ++begin) {
    size_t n = std::wcrtomb(bytes, *begin, &state);
    if (n != static_cast<size_t>(-1)) text.append(bytes, n);
  }
  return text;
}

void DropControlCharacters(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7f) continue;
    // A 0xC2 byte followed by one no greater than 0x9F is skipped together with that byte.
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;  // C2 80 to C2 9F: U+0080 to U+009F
      continue;
    }
    kept += text[i];
  }
  text.swap(kept);
}

size_t DisplayWidth(std::string_view text) {
  const std::wstring wide = Widen(text);
  return WidthOf(wide.data(), wide.data() + wide.size());
}

}  // namespace gitcmt
