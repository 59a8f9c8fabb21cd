// SPDX-License-Identifier: MIT
#include "convention/full_width.h"

#include <vector>

namespace gitcmt {
namespace {

// A character of the grammar as a Chinese input method types it unless
// it is switched to half-width, what it should be, and the diagnostic's
// words for it.
struct FullWidthForm {
  std::string_view full;
  std::string_view half;
  std::string_view what;
};

constexpr FullWidthForm kFullOpen = {"（", "(", "全角左括号 '（' 应为半角 '('"};
constexpr FullWidthForm kFullClose = {"）", ")",
                                      "全角右括号 '）' 应为半角 ')'"};
constexpr FullWidthForm kFullBang = {"！", "!", "全角感叹号 '！' 应为半角 '!'"};
constexpr FullWidthForm kFullColon = {"：", ":", "全角冒号 '：' 应为半角 ':'"};
constexpr FullWidthForm kFullSpace = {"\u3000", " ",
                                      "全角空格 '\u3000' 应为半角空格 ' '"};

// One change of a header to its half-width form: `size` bytes at `offset`
// become `half` (a size of 0 puts `half` in).
struct Edit {
  size_t offset = 0;
  size_t size = 0;
  std::string_view half;
  std::string_view what;
};

// Steps over the half-width or the full-width `form` at `at` of `line`,
// noting the change of a full-width one; false when neither is there.
bool Take(std::string_view line, size_t& at, const FullWidthForm& form,
          std::vector<Edit>& edits) {
  const std::string_view rest = line.substr(at);
  if (rest.starts_with(form.half)) {
    at += form.half.size();
    return true;
  }
  if (!rest.starts_with(form.full)) return false;
  edits.push_back({at, form.full.size(), form.half, form.what});
  at += form.full.size();
  return true;
}

std::string Apply(std::string_view line, const std::vector<Edit>& edits) {
  std::string fixed;
  size_t done = 0;
  for (const Edit& edit : edits) {
    fixed.append(line.substr(done, edit.offset - done));
    fixed.append(edit.half);
    done = edit.offset + edit.size;
  }
  fixed.append(line.substr(done));
  return fixed;
}

// Tries the readings after the type: `scope_at` is where the scope or, for
// none, the "!" or the colon would start.
std::optional<HalfWidthHeader> Readings(
    std::string_view line, std::string_view type, bool scoped,
    const std::function<bool(const Header&)>& accept) {
  std::vector<Edit> edits;
  size_t scope_at = type.size();
  if (scoped && !Take(line, scope_at, kFullOpen, edits)) return std::nullopt;
  const size_t opened = edits.size();
  // Each ")" or "）" may end the scope; the first that gives a header that
  // is taken does. Without a scope, the colon comes right after the type.
  for (size_t close = scope_at; close < line.size(); ++close) {
    // Only a ")" or the first byte of a "）" may end the scope: the bytes
    // in between are passed over without a closer look.
    while (scoped && close < line.size() && line[close] != ')' &&
           line[close] != kFullClose.full.front()) {
      ++close;
    }
    if (close == line.size()) break;
    edits.resize(opened);
    size_t at = close;
    if (scoped && !Take(line, at, kFullClose, edits)) continue;
    const bool breaking = Take(line, at, kFullBang, edits);
    const size_t before_colon = edits.size();
    if (Take(line, at, kFullColon, edits)) {
      if (!Take(line, at, kFullSpace, edits)) {
        if (edits.size() == before_colon) at = std::string_view::npos;
        if (at != std::string_view::npos) edits.push_back({at, 0, " ", {}});
      }
      // The edits leave the scope's and the subject's text as it is, so
      // the reading is judged on the line as written.
      if (at != std::string_view::npos && !edits.empty()) {
        const Header reading = {
            .type = type,
            .scope = scoped ? line.substr(scope_at, close - scope_at)
                            : std::string_view{},
            .scoped = scoped,
            .breaking = breaking,
            .subject = line.substr(at)};
        if (accept(reading)) {
          const Edit& first = edits.front();
          return HalfWidthHeader{.header = Apply(line, edits),
                                 .offset = first.offset,
                                 .what = first.what};
        }
      }
    }
    if (!scoped) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HalfWidthHeader> HalfWidthReading(
    std::string_view line, const std::function<bool(const Header&)>& accept) {
  // "（", "）", "！" and "：" start with these two bytes; without them or a
  // U+3000 there is nothing to read at half width.
  if (line.find("\xEF\xBC") == std::string_view::npos &&
      line.find(kFullSpace.full) == std::string_view::npos) {
    return std::nullopt;
  }
  size_t word = 0;
  while (word < line.size() && IsTypeWord(line.substr(word, 1))) ++word;
  if (word == 0) return std::nullopt;
  const std::string_view type = line.substr(0, word);
  if (auto meant = Readings(line, type, true, accept)) return meant;
  return Readings(line, type, false, accept);
}

}  // namespace gitcmt
