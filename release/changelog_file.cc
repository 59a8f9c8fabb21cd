// SPDX-License-Identifier: MIT
#include "release/changelog_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gitcmt {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the offset just past the line that starts at `start`, its line
// feed included.
// The heading of the section of what is not released yet.
constexpr std::string_view kUnreleasedLine = "## 未发布";

size_t LineEnd(std::string_view text, size_t start) {
  const size_t feed = text.find('\n', start);
  return feed == kNone ? text.size() : feed + 1;
}

// Returns the line that starts at `start`, without its line feed or a
// carriage return before it.
std::string_view LineAt(std::string_view text, size_t start) {
  std::string_view line = text.substr(start, LineEnd(text, start) - start);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Returns the offset of the first line in [from, to) that starts with
// `prefix`, or kNone.
size_t FindLine(std::string_view text, std::string_view prefix, size_t from,
                size_t to) {
  for (size_t at = from; at < to; at = LineEnd(text, at)) {
    if (StartsWith(text.substr(at), prefix)) return at;
  }
  return kNone;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == kNone;
}

// Returns `text` from its first line that is not blank.
std::string_view SkipBlankLines(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(LineAt(text, at))) {
    at = LineEnd(text, at);
  }
  return text.substr(at);
}

bool EndsWithBlankLine(std::string_view text) {
  return text.ends_with("\n\n") || text.ends_with("\n\r\n");
}

// Whether `s` is " (YYYY-MM-DD)".
bool IsDateSuffix(std::string_view s) {
  if (s.size() != 13 || s[0] != ' ' || s[1] != '(' || s[12] != ')') {
    return false;
  }
  for (size_t i = 2; i < 12; ++i) {
    if ((i == 6 || i == 9) ? s[i] != '-' : !IsDigit(s[i])) return false;
  }
  return true;
}

bool IsTag(std::string_view tag) {
  return !tag.empty() && tag.find_first_of(" \t[]") == kNone;
}

// Returns the tag of a release heading line ("## [TAG](LINK) (DATE)" or
// "## TAG (DATE)"), or no value.
std::optional<std::string_view> HeadingTag(std::string_view line) {
  if (!StartsWith(line, "## ") || line.size() < 3 + 13) return std::nullopt;
  if (!IsDateSuffix(line.substr(line.size() - 13))) return std::nullopt;
  std::string_view named = line.substr(3, line.size() - 3 - 13);
  if (!StartsWith(named, "[")) {
    if (!IsTag(named)) return std::nullopt;
    return named;
  }
  const size_t close = named.find("](");
  if (close == kNone || !named.ends_with(")")) return std::nullopt;
  const std::string_view tag = named.substr(1, close - 1);
  const std::string_view link =
      named.substr(close + 2, named.size() - close - 3);
  if (!IsTag(tag) || link.empty() || link.find_first_of(" \t") != kNone) {
    return std::nullopt;
  }
  return tag;
}

// Returns `sections` ending in a line feed, or empty.
std::string_view Terminated(std::string_view sections, std::string& storage) {
  if (sections.empty() || sections.ends_with('\n')) return sections;
  storage = std::string(sections) + "\n";
  return storage;
}

}  // namespace

std::vector<ReleaseHeading> FindReleaseHeadings(std::string_view text) {
  std::vector<ReleaseHeading> headings;
  for (size_t at = 0; at < text.size(); at = LineEnd(text, at)) {
    if (std::optional<std::string_view> tag = HeadingTag(LineAt(text, at))) {
      headings.push_back({at, std::string(*tag)});
    }
  }
  return headings;
}

std::string MergeChangelog(std::optional<std::string_view> old,
                           std::string_view sections,
                           std::optional<size_t> kept_from) {
  std::string storage;
  sections = Terminated(sections, storage);
  std::string title = std::string(kChangelogTitle) + "\n";
  // An empty file is taken as a new one, so that it gets a title.
  if (!old || SkipBlankLines(*old).empty()) {
    if (sections.empty()) return title;
    return title + "\n" + std::string(sections);
  }
  std::string_view text = *old;

  if (kept_from) {
    const size_t kept = std::min(*kept_from, text.size());
    // Above the first "## " line are the title and the text people put
    // under it; from there to `kept` is what the last run wrote.
    size_t head_end = FindLine(text, "## ", 0, kept);
    if (head_end == kNone) head_end = kept;
    std::string merged(text.substr(0, head_end));
    if (!sections.empty()) {
      if (!merged.empty() && !EndsWithBlankLine(merged)) merged += "\n";
      merged += sections;
      merged += "\n";
    }
    merged += text.substr(kept);
    return merged;
  }

  // With no release heading to keep from, the section written last time for
  // what was not released then is found by its heading, and replaced.
  std::string without;
  for (size_t at = 0; at < text.size(); at = LineEnd(text, at)) {
    if (LineAt(text, at) != kUnreleasedLine) continue;
    size_t end = FindLine(text, "## ", LineEnd(text, at), text.size());
    if (end == kNone) end = text.size();
    without = std::string(text.substr(0, at)) + std::string(text.substr(end));
    text = without;
    break;
  }
  if (sections.empty()) return std::string(text);
  // The sections go in above the first "## " line, below the title and the
  // text people put under it, as when a heading is kept; without such a
  // line, under the title line, or at the top.
  size_t at = FindLine(text, "## ", 0, text.size());
  if (at == kNone) {
    const size_t title_at = FindLine(text, "# ", 0, text.size());
    at = title_at == kNone ? 0 : LineEnd(text, title_at);
  }
  std::string merged(text.substr(0, at));
  if (!merged.empty() && !merged.ends_with('\n')) merged += "\n";
  if (!merged.empty() && !EndsWithBlankLine(merged)) merged += "\n";
  merged += sections;
  // The old text's own blank lines there give way to the one after the
  // sections.
  const std::string_view rest = SkipBlankLines(text.substr(at));
  if (!rest.empty()) {
    merged += "\n";
    merged += rest;
  }
  return merged;
}

}  // namespace gitcmt
