// SPDX-License-Identifier: MIT
// Headers typed with a Chinese input method left at full width: "（", "）",
// "！" and "：" where the grammar has "(", ")", "!" and ":", and U+3000
// after the colon (a full-width colon may also go without a space, as it
// looks spaced). Only those characters of the grammar are changed; the same
// characters in the scope and the subject are text and stay.
//
// Calling sequence:
//
//   std::optional<HalfWidthHeader> meant = HalfWidthReading(line, accept);
//
// Nothing here fails or touches the system.
#ifndef CONVENTION_FULL_WIDTH_H_
#define CONVENTION_FULL_WIDTH_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convention/header.h"

namespace gitcmt {

/// A header as it was meant.
struct HalfWidthHeader {
  std::string header;     ///< the header with those characters half-width
  size_t offset = 0;      ///< the byte offset of the first one changed
  std::string_view what;  ///< what was wrong with it, e.g. "全角冒号 '：'
                          ///< 应为半角 ':'"
};

/// Reads `line` as a word of ASCII letters, digits, "-" and "_" (the type)
/// followed by a scope in parentheses or none, a "!" or none, a colon and a
/// space, with any of those characters of the grammar full-width, and
/// returns the first reading with at least one of them full-width that
/// `accept` takes (the reading's views point into `line`), as the header
/// with them half-width. A ")" or "）" further on may end the scope: each is
/// tried in turn.
[[nodiscard]] std::optional<HalfWidthHeader> HalfWidthReading(
    std::string_view line, const std::function<bool(const Header&)>& accept);

}  // namespace gitcmt

#endif  // CONVENTION_FULL_WIDTH_H_
