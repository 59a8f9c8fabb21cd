// SPDX-License-Identifier: MIT
#include "release/changelog.h"

#include <algorithm>

namespace gitcmt {
namespace {

// Entries show this many leading characters of the commit id; an id shorter than that is shown
// whole, since substr stops at the end of the view.
constexpr size_t kShortId = 7;

void AppendId(std::string& out, std::string_view id,
              const std::optional<Links>& links) {
  const std::string_view short_id = id.substr(0, kShortId);
  if (!links) {
    out += short_id;
    return;
  }
  out += '[';
  out += short_id;
  out += "](";
  // The link text is the short id, but the link target is built from the full id.
  out += links->Commit(id);
  out += ')';
}

void AppendIssue(std::string& out, std::string_view number,
                 const std::optional<Links>& links) {
  if (!links) {
    out += '#';
    out += number;
    return;
  }
  out += "[#";
  out += number;
  out += "](";
  out += links->Issue(number);
  out += ')';
}

// Appends `words`, with each "#N" in them a link to issue N when there are
// links; a "#" inside a word ("C#2", "&#12;") is left as it is.
void AppendWords(std::string& out, std::string_view words,
                 const std::optional<Links>& links) {
  if (!links) {
    out += words;
    return;
  }
  // '&' and '[' count as word characters, so a '#' after them stays as written. For example,
  // "&#12;" has '&' before the '#', and "[#3]" has '[' before it.
  auto is_word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '&' || c == '[';
  };
  size_t done = 0;
  // `done` marks how much of `words` is already copied to `out`. Text between links is copied in
  // pieces, and the tail is copied after the loop.
  for (size_t at = words.find('#'); at != std::string_view::npos;
       at = words.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < words.size() && words[end] >= '0' && words[end] <= '9') ++end;
    // The '#' is skipped when no digit follows it or when a word character touches either side.
    // For "fix #12.", at=4 and end=7, with a space before and '.' after, so it becomes a link. For
    // "C#2", 'C' precedes it, so it is kept.
    if (end == at + 1 || (at > 0 && is_word(words[at - 1])) ||
        (end < words.size() && is_word(words[end]))) {
      continue;
    }
    out += words.substr(done, at - done);
    AppendIssue(out, words.substr(at + 1, end - at - 1), links);
    done = end;
    // The next search starts at `end`, so the digits just turned into a link are not scanned
    // again.
    at = end - 1;
  }
  out += words.substr(done);
}

}  // namespace

// Group 0 is always the breaking group, which matches kBreaking. Each distinct non-empty title
// then gets the next index, and reverts come last, so Revert() is titles_.size()-1. For example,
// feat "新的功能", fix "修补错误" and perf "修补错误" give groups 1 and 2, with perf sharing 2, and reverts
// get 3.
ChangeGroups::ChangeGroups(const Convention& convention)
    : texts_(convention.texts) {
  titles_.emplace_back(kBreakingSection);
  for (const TypeRule& type : convention.types) {
    if (type.changelog.empty()) continue;
    // emplace fails for a title already seen, so a later type with the same title maps to the
    // first type's group and adds no new title.
    if (groups_.emplace(type.changelog, titles_.size()).second) {
      titles_.push_back(type.changelog);
    }
  }
  titles_.emplace_back(kRevertSection);
}

std::vector<ChangeGroup> ChangeGroups::Of(const CommitNote& note) const {
  std::vector<ChangeGroup> groups;
  // A revert is listed only under reverts, whatever else the note holds.
  if (note.kind == CommitNote::Kind::kRevert) {
    groups.push_back(Revert());
    return groups;
  }
  // Notes of any other kind get no group and so no entry.
  if (note.kind != CommitNote::Kind::kChange) return groups;
  if (note.breaking) groups.push_back(kBreaking);
  if (note.HasTypeSection()) {
    groups.push_back(groups_.at(note.type->changelog));
  }
  return groups;
}

std::string PackEntry(const CommitNote& note, ChangeGroup group) {
  std::string packed;
  if (note.kind == CommitNote::Kind::kRevert) {
    // A revert packs an empty scope and no closed issues around its header, so it prints without
    // "**SCOPE:**".
    packed += '\0';
    packed += note.revert_header;
    packed += '\0';
    return packed;
  }
  // The layout is SCOPE, NUL, WORDS, NUL, then the closed issue numbers joined by commas.
  // AppendEntry splits on the first two NULs.
  packed += note.scope;
  packed += '\0';
  // Under the breaking group the breaking note's text replaces the subject; in the type's group
  // the subject is used.
  packed += group == ChangeGroups::kBreaking && note.breaking ? *note.breaking
                                                              : note.subject;
  packed += '\0';
  for (size_t i = 0; i < note.closes.size(); ++i) {
    if (i > 0) packed += ',';
    packed += note.closes[i];
  }
  return packed;
}

void AppendEntry(std::string& out, std::string_view packed, ChangeGroup group,
                 std::string_view id, const std::optional<Links>& links) {
  const size_t first = packed.find('\0');
  const size_t second = packed.find('\0', first + 1);
  const std::string_view scope = packed.substr(0, first);
  std::string_view words = packed.substr(first + 1, second - first - 1);
  std::string_view closes = packed.substr(second + 1);
  out += "- ";
  std::string_view more;
  // Only under the breaking group is the text cut at its first line feed. Later lines go to `more`
  // and are written below, indented. For example, "drops X\nuse Y" gives "- drops X (ID)\n  use
  // Y\n".
  if (group == ChangeGroups::kBreaking) {
    const size_t feed = words.find('\n');
    if (feed != std::string_view::npos) {
      more = words.substr(feed + 1);
      words = words.substr(0, feed);
    }
  }
  if (!scope.empty()) {
    out += "**";
    out += scope;
    out += ":** ";
  }
  AppendWords(out, words, links);
  out += " (";
  AppendId(out, id, links);
  out += ')';
  if (!closes.empty()) {
    out += "，关闭 ";
    bool first_issue = true;
    while (!closes.empty()) {
      const size_t comma = closes.find(',');
      const std::string_view number = closes.substr(0, comma);
      // The last number has no comma after it, so the whole rest is consumed.
      closes.remove_prefix(comma == std::string_view::npos ? closes.size()
                                                           : comma + 1);
      if (!first_issue) out += "、";
      first_issue = false;
      AppendIssue(out, number, links);
    }
  }
  while (!more.empty()) {
    const size_t feed = more.find('\n');
    out += "\n  ";
    out += more.substr(0, feed);
    more.remove_prefix(feed == std::string_view::npos ? more.size() : feed + 1);
  }
  out += '\n';
}

std::string EntryText(const CommitNote& note, ChangeGroup group,
                      std::string_view id, const std::optional<Links>& links) {
  std::string text;
  AppendEntry(text, PackEntry(note, group), group, id, links);
  // AppendEntry always ends with a line feed; this drops it.
  text.pop_back();
  return text;
}

std::string UnreleasedHeading() { return "## 未发布"; }

std::string ReleaseTitle(std::string_view tag, std::string_view date,
                         std::optional<std::string_view> below,
                         const std::optional<Links>& links) {
  std::string text = "## ";
  if (links) {
    text += "[";
    text += tag;
    text += "](";
    text += below ? links->Compare(*below, tag) : links->Tree(tag);
    text += ")";
  } else {
    text += tag;
  }
  text += " (";
  text += date;
  text += ")";
  return text;
}

void ChangelogSections::Add(uint32_t commit, ChangeGroup group,
                            std::string_view packed) {
  // Every entry's packed text lives in the one `text_` buffer, and the item keeps only its offset
  // and size. The section stays 0 until Assign sets it.
  items_.push_back({.section = 0,
                    .commit = commit,
                    .offset = text_.size(),
                    .size = static_cast<uint32_t>(packed.size()),
                    .group = group});
  text_ += packed;
  sorted_ = false;
}

void ChangelogSections::Sort() {
  if (sorted_) return;
  // The commit and the group tell every entry apart: no stable sort, and no
  // copy, is needed.
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.section != b.section) return a.section < b.section;
    if (a.group != b.group) return a.group < b.group;
    return a.commit < b.commit;
  });
  sorted_ = true;
}

void ChangelogSections::Body(Iterator begin, Iterator end, const IdOf& id_of,
                             const std::optional<Links>& links,
                             std::string& out, const Emit* emit) const {
  // When `emit` is given, `out` is handed over and cleared each time it reaches 64 KiB, so the
  // whole changelog is never held at once. WriteOne passes no emit and collects everything.
  constexpr size_t kFlushAt = size_t{64} << 10;
  for (auto it = begin; it != end; ++it) {
    // Items arrive sorted by group within a section, so each group's heading is written once,
    // before its first entry.
    if (it == begin || it->group != (it - 1)->group) {
      out += "\n### ";
      out += groups_.Title(it->group);
      out += "\n\n";
    }
    AppendEntry(out, std::string_view(text_).substr(it->offset, it->size),
                it->group, id_of(it->commit), links);
    if (emit != nullptr && out.size() >= kFlushAt) {
      (*emit)(out);
      out.clear();
    }
  }
}

void ChangelogSections::Write(
    const std::vector<std::optional<std::string>>& headings,
    bool skip_empty_first, const IdOf& id_of, const std::optional<Links>& links,
    const Emit& emit) {
  // Write depends on items being ordered by section. Entries in kDropped sort last and are never
  // reached, because `section` stays below headings.size().
  Sort();
  std::string out;
  bool written = false;
  auto it = items_.cbegin();
  for (uint32_t section = 0; section < headings.size(); ++section) {
    while (it != items_.cend() && it->section < section) ++it;
    auto end = it;
    while (end != items_.cend() && end->section == section) ++end;
    // Entries in an omitted section are passed over, not written.
    const bool omit =
        !headings[section] || (it == end && section == 0 && skip_empty_first);
    if (omit) {
      it = end;
      continue;
    }
    // A blank line separates each written section from the one before it.
    if (written) out += '\n';
    written = true;
    out += *headings[section];
    out += '\n';
    Body(it, end, id_of, links, out, &emit);
    it = end;
  }
  // This hands over what is left after the last flush.
  if (!out.empty()) emit(out);
}

std::string ChangelogSections::WriteOne(uint32_t section,
                                        std::string_view heading,
                                        const IdOf& id_of,
                                        const std::optional<Links>& links) {
  Sort();
  // After sorting, lower_bound finds the first item of `section`; the loop below finds where it
  // ends.
  auto begin = std::lower_bound(
      items_.cbegin(), items_.cend(), section,
      [](const Item& item, uint32_t s) { return item.section < s; });
  auto end = begin;
  while (end != items_.cend() && end->section == section) ++end;
  std::string text(heading);
  text += '\n';
  Body(begin, end, id_of, links, text, nullptr);
  return text;
}

}  // namespace gitcmt
