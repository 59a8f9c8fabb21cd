// SPDX-License-Identifier: MIT
// The changelog's Markdown: the heading of a release or of what is not
// released yet, the groups of a section, and one line for each commit.
//
// Calling sequence:
//
//   ChangelogSections sections;
//   sections.Add(commit_number, ChangeGroup::kFeat,
//                EntryText(note, ChangeGroup::kFeat, id, links));
//   ...
//   sections.Assign(section_of);                  // once all are added
//   std::string text = sections.Write(headings);  // newest section first
//
// Nothing here fails or touches the system.
#ifndef RELEASE_CHANGELOG_H_
#define RELEASE_CHANGELOG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/links.h"
#include "release/notes.h"

namespace gitcmt {

/// The groups of a section, in the order they are written.
enum class ChangeGroup : uint8_t { kBreaking, kFeat, kFix, kPerf, kRevert };

/// The heading of the group, without "### ": the catalogue's descriptions
/// for feat, fix and perf.
[[nodiscard]] std::string_view GroupTitle(ChangeGroup group);

/// The groups `note` is listed in, in order: kBreaking for a breaking
/// change, then its type's group, or kRevert.
[[nodiscard]] std::vector<ChangeGroup> GroupsOf(const CommitNote& note);

/// The entry of `note` in `group` (one of `GroupsOf`): "- **SCOPE:** SUBJECT
/// (ID)" and "，关闭 #12、#13" when it closes issues; under kBreaking the
/// note's first line in place of the subject, its further lines following
/// on lines of their own indented by two spaces; under kRevert the revert's
/// header in place of scope and subject. The id is the first 7 characters
/// of `id`; with `links`, the id and the issues are links. Without a line
/// feed at the end.
[[nodiscard]] std::string EntryText(const CommitNote& note, ChangeGroup group,
                                    std::string_view id,
                                    const std::optional<Links>& links);

/// "## 未发布".
[[nodiscard]] std::string UnreleasedHeading();

/// "## [TAG](LINK) (DATE)", linking to the comparison with `below`, the
/// release under it, or to the tag's tree when there is none; "## TAG
/// (DATE)" without `links`.
[[nodiscard]] std::string ReleaseTitle(std::string_view tag,
                                       std::string_view date,
                                       std::optional<std::string_view> below,
                                       const std::optional<Links>& links);

/// The entries of a changelog, gathered in any order and written by
/// section, group and the order of the commits.
class ChangelogSections {
 public:
  /// The section of entries that are not written.
  static constexpr uint32_t kDropped = 0xFFFFFFFF;

  /// Adds an entry in `group` for the commit listed as number `commit`.
  void Add(uint32_t commit, ChangeGroup group, std::string_view text);

  /// Puts each entry in the section `section_of` gives for its commit (0 is
  /// written first), or drops it for kDropped.
  template <typename SectionOf>
  void Assign(SectionOf&& section_of) {
    for (Item& item : items_) item.section = section_of(item.commit);
    sorted_ = false;
  }

  /// Writes the sections whose headings `headings` gives, in order, but
  /// those without a heading: each heading, then, for each group that has
  /// entries, a blank line, "### " and the group's title, a blank line and
  /// the entries, one per line. Sections are separated by a blank line;
  /// section 0 is left out when it has no entries and `skip_empty_first`.
  /// Each section ends with a line feed.
  [[nodiscard]] std::string Write(
      const std::vector<std::optional<std::string>>& headings,
      bool skip_empty_first) const;

  /// The text of section `section` alone, as `Write` writes it.
  [[nodiscard]] std::string WriteOne(uint32_t section,
                                     std::string_view heading) const;

 private:
  struct Item {
    uint32_t section;
    ChangeGroup group;
    uint32_t commit;
    uint32_t size;
    uint64_t offset;
  };
  std::vector<Item> items_;
  std::string text_;
  mutable bool sorted_ = true;
  void Sort() const;
  mutable std::vector<Item> order_;
  std::string Body(std::vector<Item>::const_iterator begin,
                   std::vector<Item>::const_iterator end) const;
};

}  // namespace gitcmt

#endif  // RELEASE_CHANGELOG_H_
