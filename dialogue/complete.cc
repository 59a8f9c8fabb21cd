// SPDX-License-Identifier: MIT
#include "dialogue/complete.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "convention/header.h"
#include "dialogue/dialogue.h"

namespace gitcmt {
namespace {

// The cast keeps bytes from 0x80 up, the parts of UTF-8 characters, from counting as control
// characters; only bytes below 0x20 and DEL do.
bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// The scope that `subject` names, or an empty view.
std::string_view ScopeOf(std::string_view subject) {
  // Only the first reading is used; a subject whose first reading has no scope or whose type fails
  // IsTypeWord gives no scope.
  std::optional<Header> header = HeaderReadings(subject).Next();
  if (!header || !header->scoped || !IsTypeWord(header->type)) {
    return {};
  }
  std::string_view scope = header->scope;
  // Scopes holding a parenthesis or a control character, or with white space at either end, are
  // dropped, so they are never offered for completion.
  if (scope.find_first_of("()") != std::string_view::npos) return {};
  if (std::any_of(scope.begin(), scope.end(), IsControl)) return {};
  if (TrimSpace(scope) != scope) return {};
  return scope;
}

}  // namespace

std::vector<std::string> TypeNames(const Convention& convention) {
  std::vector<std::string> names;
  names.reserve(convention.types.size());
  for (const TypeRule& type : convention.types) names.emplace_back(type.Name);
  return names;
}

// One subject per line; scopes keep the order they first appear in and each is kept once, found by
// a linear search through those kept so far.
std::vector<std::string> ScopesFromSubjects(std::string_view subjects) {
  std::vector<std::string> scopes;
  ForEachLine(subjects, [&scopes](std::string_view subject, size_t) {
    std::string_view scope = ScopeOf(subject);
    if (scope.empty()) return;
    if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) {
      scopes.emplace_back(scope);
    }
  });
  return scopes;
}

// The result is sorted and without duplicates; an empty prefix matches every candidate.
std::vector<std::string> Matches(std::span<const std::string> candidates,
                                 std::string_view prefix) {
  std::vector<std::string> matches;
  for (const std::string& candidate : candidates) {
    if (candidate.starts_with(prefix)) matches.push_back(candidate);
  }
  std::sort(matches.begin(), matches.end());
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
  return matches;
}

std::vector<std::string> MatchesFirstOf(std::span<const std::string> first,
                                        std::span<const std::string> candidates,
                                        std::string_view prefix) {
  std::vector<std::string> matches = Matches(first, prefix);
  // The second list is used only when the first gives nothing: with first {"cli"}, candidates
  // {"core"} and prefix "c", only "cli" comes back.
  if (matches.empty()) matches = Matches(candidates, prefix);
  return matches;
}

std::string CommonPrefix(std::span<const std::string> matches) {
  // A single match is returned whole.
  if (matches.empty()) return {};
  std::string_view common = matches.front();
  for (std::string_view match : matches.subspan(1)) {
    size_t n = 0;
    while (n < common.size() && n < match.size() && common[n] == match[n]) ++n;
    common = common.substr(0, n);
  }
  // Where the matches part inside a character, its lead byte and the
  // continuation bytes before the cut go too.
  if (common.size() < matches.front().size()) {
    size_t cut = common.size();
    auto continuation = [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    };
    // Only the first match's byte at the cut is checked. For "é" (C3 A9) and "è" (C3 A8) the
    // common prefix is C3; A9 is a continuation byte, so C3 is cut as well and the prefix becomes
    // empty.
    if (continuation(matches.front()[cut])) {
      while (cut > 0 && continuation(common[cut - 1])) --cut;
      if (cut > 0) --cut;
      common = common.substr(0, cut);
    }
  }
  return std::string(common);
}

std::string ListInColumns(std::span<const std::string> matches, size_t width,
                          size_t (*display_width)(std::string_view)) {
  constexpr size_t kGap = 2;
  size_t widest = 0;
  for (const std::string& match : matches) {
    widest = std::max(widest, display_width(match));
  }
  // Columns are the widest match plus two spaces, at least one even when a match is wider than
  // `width`. E.g. 5 matches, width 20, widest 6: 8-wide columns, 2 columns, 3 rows.
  const size_t column = widest + kGap;
  const size_t columns = std::max<size_t>(1, width / column);
  const size_t rows = (matches.size() + columns - 1) / columns;
  std::string text;
  for (size_t row = 0; row < rows; ++row) {
    // Entries run down the columns: in that example row 0 holds matches 0 and 3, row 1 holds 1 and
    // 4, and row 2 holds 2.
    for (size_t i = row; i < matches.size(); i += rows) {
      text += matches[i];
      // Padding goes only before another entry in the same row, so no line ends in spaces; no
      // matches give zero rows and an empty text.
      if (i + rows < matches.size()) {
        text.append(column - display_width(matches[i]), ' ');
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace gitcmt
