// SPDX-License-Identifier: MIT
#include "convention/rules.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace gitcmt {
namespace {

// The characters of `text`; a byte that is not part of valid UTF-8 is one.
std::u32string Characters(std::string_view text) {
  // A byte that does not start a valid sequence is stored as 0xDC00 plus its value. These are lone
  // surrogate values, which no valid UTF-8 decodes to, so they never equal a real character, and
  // two invalid bytes are equal only when the bytes are.
  std::u32string characters;
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const size_t size = DecodeUtf8(text.substr(at), c);
    characters +=
        size == 0 ? static_cast<char32_t>(0xDC00 | (text[at] & 0xFF)) : c;
    // A size of 0 marks an invalid byte; stepping one byte ensures progress.
    at += size == 0 ? 1 : size;
  }
  return characters;
}

// Of the eight types, only feat, fix and perf get a changelog heading and a bump; feat bumps the
// minor part and the other two the patch part.
Convention MakeDefault() {
  constexpr std::array<std::string_view, 8> kNames = {
      "feat", "fix", "docs", "style", "refactor", "perf", "test", "chore"};
  constexpr std::array<std::string_view, 8> kDescriptions = {
      "新的功能", "修补错误", "文档修改", "格式变化",
      "重构代码", "性能提高", "测试用例", "构建变动"};
  Convention convention;
  for (size_t i = 0; i < kNames.size(); ++i) {
    TypeRule type;
    type.Name = kNames[i];
    type.Description = kDescriptions[i];
    if (type.Name == "feat" || type.Name == "fix" || type.Name == "perf") {
      type.changelog = type.Description;
      type.bump = type.Name == "feat" ? Bump::kMinor : Bump::kPatch;
    }
    convention.types.push_back(type);
  }
  return convention;
}

}  // namespace

const TypeRule* Convention::FindType(std::string_view name) const {
  for (const TypeRule& type : types) {
    // The exact, case-sensitive match of the first type in list order wins.
    if (type.Name == name) return &type;
  }
  return nullptr;
}

const TypeRule* Convention::FindTypeIgnoringCase(std::string_view name) const {
  for (const TypeRule& type : types) {
    // Only ASCII letters are folded, so "FEAT" finds "feat".
    if (EqualIgnoringAsciiCase(type.Name, name)) return &type;
  }
  return nullptr;
}

bool Convention::ScopeAllowed(std::string_view scope) const {
  // An empty scope passes unless one is required, whatever the list holds.
  if (scope.empty()) return !scope_required;
  // A non-empty scope must equal a listed one byte for byte, unless other scopes are allowed.
  return other_scopes ||
         std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

const Convention& DefaultConvention() {
  // A function-local static is built once, on first call, and that start-up is thread-safe in
  // C++11 and later.
  static const Convention convention = MakeDefault();
  return convention;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    char32_t c = 0;
    const size_t size = DecodeUtf8(text.substr(at), c);
    // An invalid byte counts as one character, the same way Characters treats it.
    at += size == 0 ? 1 : size;
  }
  return count;
}

std::pair<size_t, size_t> LineAndColumn(std::string_view text, size_t offset) {
  // An offset past the end is clamped to the text's length.
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const size_t feed = before.rfind('\n');
  const size_t line =
      1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t start = feed == std::string_view::npos ? 0 : feed + 1;
  return {line, CharacterCount(before.substr(start)) + 1};
}

std::string HeaderTooLong(size_t limit, size_t length) {
  return "头部超过 " + std::to_string(limit) + " 个字符（现为 " +
         std::to_string(length) + " 个）";
}

std::string NameList(size_t count,
                     const std::function<std::string_view(size_t)>& name) {
  std::string text;
  // At most kMostListedNames names are shown, joined by "、", followed by how many were left out.
  const size_t shown = std::min(count, kMostListedNames);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += "、";
    text += name(i);
  }
  if (shown < count) {
    text += "…（还有 " + std::to_string(count - shown) + " 个）";
  }
  return text;
}

std::string ScopeNotListed(std::string_view scope,
                           const std::vector<std::string_view>& scopes) {
  return "范围 '" + std::string(scope) + "' 不在 .git-cmt.toml 列出的范围中：" +
         NameList(scopes.size(), [&scopes](size_t i) { return scopes[i]; });
}

std::optional<std::string> TypedScopeFault(std::string_view scope) {
  // This only checks for ')', which would end the scope early in a header.
  if (scope.find(')') == std::string_view::npos) return std::nullopt;
  return "范围 " + Quote(scope) + " 不能含有 ')'";
}

std::optional<std::string> ScopeFault(std::string_view scope) {
  if (StartsWithSpace(scope) || EndsWithSpace(scope)) {
    return "范围 " + Quote(scope) + " 的首尾有空白，范围的首尾不能有空白";
  }
  for (size_t at = 0; at < scope.size();) {
    char32_t c = 0;
    const size_t size = DecodeUtf8(scope.substr(at), c);
    // Invalid bytes are skipped here rather than reported.
    if (size == 0) {
      ++at;
      continue;
    }
    // C0 and C1 controls, DEL, and the line and paragraph separators.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029) {
      return "范围 " + Quote(scope) + " 不能含有控制字符或换行";
    }
    if (c == '(' || c == ')' || c == ':') {
      return "范围 " + Quote(scope) + " 不能含有 '" +
             std::string(1, static_cast<char>(c)) + "'";
    }
    at += size;
  }
  return std::nullopt;
}

std::string_view CloseScope(std::string_view scope,
                            const std::vector<std::string_view>& scopes) {
  constexpr size_t kMostEdits = 2;
  // Edits are counted in characters, so that one Chinese character more or
  // less is one edit.
  for (std::string_view listed : scopes) {
    // A listed scope that differs only in ASCII case is returned first; an exact match is never
    // offered, because of the != test.
    if (listed != scope && EqualIgnoringAsciiCase(listed, scope)) return listed;
  }
  const std::u32string typed = Characters(scope);
  std::string_view best;
  // Starting one above the limit means only distances of at most kMostEdits are ever taken.
  size_t best_distance = kMostEdits + 1;
  for (std::string_view listed : scopes) {
    const std::u32string name = Characters(listed);
    // Words whose lengths differ by more than the edits allowed are further
    // apart than that; a long scope is never compared character by
    // character.
    const size_t apart = name.size() > typed.size()
                             ? name.size() - typed.size()
                             : typed.size() - name.size();
    if (apart > kMostEdits) continue;
    const size_t distance = EditDistance(typed, name);
    // A scope that shares no character with it is no likely slip.
    if (distance >= std::max(typed.size(), name.size())) continue;
    // The strict comparison keeps the earlier listed scope on a tie.
    if (distance < best_distance) {
      best = listed;
      best_distance = distance;
    }
  }
  return best;
}

namespace {

// Edit distance with adjacent transpositions: a swap counts as one edit, so "ab" to "ba" is 1, not
// 2. A text is never edited twice in the same place, however.
template <typename Text>
size_t Distance(const Text& a, const Text& b) {
  // Three rows of the table: two back, one back and the current one.
  std::vector<size_t> two(b.size() + 1);
  std::vector<size_t> one(b.size() + 1);
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) one[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({one[j] + 1, row[j - 1] + 1, one[j - 1] + cost});
      // The transposition step reads the row two back, which is why three rows are kept.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], two[j - 2] + 1);
      }
    }
    // After the two swaps, `one` holds the row just computed and `row` gets the oldest buffer,
    // which the next pass overwrites in full.
    std::swap(two, one);
    std::swap(one, row);
  }
  // When `a` is empty the loop never runs, and one[b.size()] is b.size(), the initial row.
  return one[b.size()];
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  // This compares bytes, so one multi-byte character that differs counts as several edits.
  return Distance(a, b);
}

size_t EditDistance(std::u32string_view a, std::u32string_view b) {
  // This compares code points, as CloseScope does through Characters.
  return Distance(a, b);
}

}  // namespace gitcmt
