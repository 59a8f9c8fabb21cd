// SPDX-License-Identifier: MIT
#include "convention/header.h"

#include <algorithm>

#include "base/text.h"

namespace gitcmt {

HeaderReadings::HeaderReadings(std::string_view line) : line_(line) {
  const size_t open = line.find('(');
  const size_t colon = line.find(':');
  scoped_ = open != std::string_view::npos &&
            (colon == std::string_view::npos || open < colon);
  open_ = open;
  next_ = open + 1;
  done_ = !scoped_ && colon == std::string_view::npos;
}

std::optional<Header> HeaderReadings::Next() {
  if (done_) return std::nullopt;
  if (!scoped_) {
    done_ = true;
    const size_t colon = line_.find(':');
    std::string_view type = line_.substr(0, colon);
    const bool breaking = type.ends_with('!');
    if (breaking) type.remove_suffix(1);
    const std::string_view after = line_.substr(colon + 1);
    if (!after.empty() && after.front() != ' ') return std::nullopt;
    return Header{.type = type,
                  .scope = {},
                  .scoped = false,
                  .breaking = breaking,
                  .subject = after.substr(after.empty() ? 0 : 1)};
  }
  for (size_t close = line_.find(')', next_); close != std::string_view::npos;
       close = line_.find(')', close + 1)) {
    std::string_view after = line_.substr(close + 1);
    const bool breaking = after.starts_with('!');
    if (breaking) after.remove_prefix(1);
    if (after != ":" && !after.starts_with(": ")) continue;
    next_ = close + 1;
    return Header{.type = line_.substr(0, open_),
                  .scope = line_.substr(open_ + 1, close - open_ - 1),
                  .scoped = true,
                  .breaking = breaking,
                  .subject = after.substr(after.size() == 1 ? 1 : 2)};
  }
  done_ = true;
  return std::nullopt;
}

bool IsTypeWord(std::string_view type) {
  return !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<Header> ReadHeader(std::string_view line) {
  HeaderReadings readings(line);
  std::optional<Header> first;
  // Every reading's scope starts at the same "(": its leading white space is
  // measured once, so that many readings cost no more than one.
  std::optional<size_t> scope_space;
  while (std::optional<Header> header = readings.Next()) {
    if (!IsTypeWord(header->type)) return std::nullopt;
    if (header->scoped) {
      // Past the first reading's scope comes a ")", which is no white space:
      // the leading white space of every later scope is the same.
      if (!scope_space) {
        scope_space =
            header->scope.size() - TrimLeadingSpace(header->scope).size();
      }
      if (header->scope.size() <= *scope_space) continue;
    }
    // Only the subject's start is looked at: the white space at the line's
    // end is shared by every reading.
    const std::string_view words = TrimLeadingSpace(header->subject);
    if (words.empty()) continue;
    const bool tidy = words.size() == header->subject.size() &&
                      (!header->scoped ||
                       (*scope_space == 0 && !EndsWithSpace(header->scope)));
    if (tidy) return header;
    if (!first) first = header;
  }
  return first;
}

}  // namespace gitcmt
