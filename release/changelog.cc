// SPDX-License-Identifier: MIT
#include "release/changelog.h"

#include <algorithm>

#include "convention/convention.h"

namespace gitcmt {
namespace {

constexpr size_t kShortId = 7;

std::string_view TypeDescription(std::string_view name) {
  const CommitType* type = FindCommitType(name);
  return type == nullptr ? std::string_view{} : type->Description;
}

std::string IdText(std::string_view id, const std::optional<Links>& links) {
  std::string text(id.substr(0, kShortId));
  if (!links) return text;
  return "[" + text + "](" + links->Commit(id) + ")";
}

std::string ClosesText(const std::vector<std::string>& closes,
                       const std::optional<Links>& links) {
  if (closes.empty()) return {};
  std::string text = "，关闭 ";
  for (size_t i = 0; i < closes.size(); ++i) {
    if (i > 0) text += "、";
    if (links) {
      text += "[#" + closes[i] + "](" + links->Issue(closes[i]) + ")";
    } else {
      text += "#" + closes[i];
    }
  }
  return text;
}

}  // namespace

std::string_view GroupTitle(ChangeGroup group) {
  switch (group) {
    case ChangeGroup::kBreaking:
      return "不兼容的变动";
    case ChangeGroup::kFeat:
      return TypeDescription("feat");
    case ChangeGroup::kFix:
      return TypeDescription("fix");
    case ChangeGroup::kPerf:
      return TypeDescription("perf");
    case ChangeGroup::kRevert:
      return "撤销";
  }
  return {};
}

std::vector<ChangeGroup> GroupsOf(const CommitNote& note) {
  std::vector<ChangeGroup> groups;
  if (note.kind == CommitNote::Kind::kRevert) {
    groups.push_back(ChangeGroup::kRevert);
    return groups;
  }
  if (note.kind != CommitNote::Kind::kChange || note.type == nullptr) {
    return groups;
  }
  if (note.breaking) groups.push_back(ChangeGroup::kBreaking);
  const std::string_view name = note.type->Name;
  if (name == "feat") groups.push_back(ChangeGroup::kFeat);
  if (name == "fix") groups.push_back(ChangeGroup::kFix);
  if (name == "perf") groups.push_back(ChangeGroup::kPerf);
  return groups;
}

std::string EntryText(const CommitNote& note, ChangeGroup group,
                      std::string_view id, const std::optional<Links>& links) {
  std::string text = "- ";
  if (group == ChangeGroup::kRevert) {
    text += note.revert_header;
    text += " (" + IdText(id, links) + ")";
    return text;
  }
  std::string_view words = note.subject;
  std::string_view more;
  if (group == ChangeGroup::kBreaking && note.breaking) {
    words = *note.breaking;
    const size_t feed = words.find('\n');
    if (feed != std::string_view::npos) {
      more = words.substr(feed + 1);
      words = words.substr(0, feed);
    }
  }
  text += "**";
  text += note.scope;
  text += ":** ";
  text += words;
  text += " (" + IdText(id, links) + ")";
  text += ClosesText(note.closes, links);
  while (!more.empty()) {
    const size_t feed = more.find('\n');
    text += "\n  ";
    text += more.substr(0, feed);
    more.remove_prefix(feed == std::string_view::npos ? more.size() : feed + 1);
  }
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
                            std::string_view text) {
  items_.push_back({.section = 0,
                    .group = group,
                    .commit = commit,
                    .size = static_cast<uint32_t>(text.size()),
                    .offset = text_.size()});
  text_ += text;
  sorted_ = false;
}

void ChangelogSections::Sort() const {
  if (sorted_ && order_.size() == items_.size()) return;
  order_ = items_;
  std::stable_sort(order_.begin(), order_.end(),
                   [](const Item& a, const Item& b) {
                     if (a.section != b.section) return a.section < b.section;
                     if (a.group != b.group) return a.group < b.group;
                     return a.commit < b.commit;
                   });
  sorted_ = true;
}

std::string ChangelogSections::Body(
    std::vector<Item>::const_iterator begin,
    std::vector<Item>::const_iterator end) const {
  std::string text;
  for (auto it = begin; it != end; ++it) {
    if (it == begin || it->group != (it - 1)->group) {
      text += "\n### ";
      text += GroupTitle(it->group);
      text += "\n\n";
    }
    text.append(text_, it->offset, it->size);
    text += '\n';
  }
  return text;
}

std::string ChangelogSections::Write(
    const std::vector<std::optional<std::string>>& headings,
    bool skip_empty_first) const {
  Sort();
  std::string text;
  auto it = order_.cbegin();
  for (uint32_t section = 0; section < headings.size(); ++section) {
    while (it != order_.cend() && it->section < section) ++it;
    auto end = it;
    while (end != order_.cend() && end->section == section) ++end;
    const bool omit =
        !headings[section] || (it == end && section == 0 && skip_empty_first);
    if (omit) {
      it = end;
      continue;
    }
    if (!text.empty()) text += '\n';
    text += *headings[section];
    text += '\n';
    text += Body(it, end);
    it = end;
  }
  return text;
}

std::string ChangelogSections::WriteOne(uint32_t section,
                                        std::string_view heading) const {
  Sort();
  auto begin = std::lower_bound(
      order_.cbegin(), order_.cend(), section,
      [](const Item& item, uint32_t s) { return item.section < s; });
  auto end = begin;
  while (end != order_.cend() && end->section == section) ++end;
  std::string text(heading);
  text += '\n';
  text += Body(begin, end);
  return text;
}

}  // namespace gitcmt
