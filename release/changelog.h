// SPDX-License-Identifier: MIT
// The changelog's Markdown: the heading of a release or of what is not
// released yet, the groups of a section, and one line for each commit.
//
// Calling sequence:
//
//   ChangelogSections sections(ChangeGroups(convention));
//   for (ChangeGroup group : groups.Of(note))
//     sections.Add(commit_number, group, PackEntry(note, group));
//   ...
//   sections.Assign(section_of);       // once all are added
//   sections.Write(headings, ..., emit);  // newest section first
//
// Nothing here fails or touches the system.
#ifndef RELEASE_CHANGELOG_H_
#define RELEASE_CHANGELOG_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convention/rules.h"
#include "release/links.h"
#include "release/notes.h"

namespace gitcmt {

/// A group of a section's entries, by its place in the order of
/// `ChangeGroups`.
using ChangeGroup = uint32_t;

/// The groups of a section under a convention, in the order they are
/// written: breaking changes ("不兼容的变动"), then one for each changelog
/// title of the convention's types, in the order the types first give it
/// (two types with one title share its group), then reverts ("撤销").
class ChangeGroups {
 public:
  static constexpr ChangeGroup kBreaking = 0;

  explicit ChangeGroups(const Convention& convention = DefaultConvention());

  /// The group of reverts.
  [[nodiscard]] ChangeGroup Revert() const {
    return static_cast<ChangeGroup>(titles_.size() - 1);
  }
  /// The heading of `group`, without "### ".
  [[nodiscard]] std::string_view Title(ChangeGroup group) const {
    return titles_[group];
  }
  /// The groups `note` is listed in, in order: kBreaking for a breaking
  /// change, then its type's group, or that of reverts.
  [[nodiscard]] std::vector<ChangeGroup> Of(const CommitNote& note) const;

 private:
  std::vector<std::string_view> titles_;
  // The group of each type's title.
  std::unordered_map<std::string_view, ChangeGroup> groups_;
  std::shared_ptr<const std::deque<std::string>> texts_;
};

/// Returns what the entry of `note` in `group` (one of `ChangeGroups::Of`)
/// is made of, packed into one short text for `AppendEntry`: its scope, its
/// words (the subject; under kBreaking the note; for a revert its header)
/// and the issues it closes.
[[nodiscard]] std::string PackEntry(const CommitNote& note, ChangeGroup group);

/// Appends the entry that `packed` (from `PackEntry`) makes in `group` for
/// the commit `id`: "- **SCOPE:** WORDS (ID)", or "- WORDS (ID)" without a
/// scope (a revert's header stands so), and "，关闭 #12、#13" when it closes
/// issues; under kBreaking the note's further lines follow on lines of
/// their own indented by two spaces. The id is the first 7 characters of
/// `id`; with `links`, the id, the issues it closes and each "#N" of its
/// words are links. A line feed ends it.
void AppendEntry(std::string& out, std::string_view packed, ChangeGroup group,
                 std::string_view id, const std::optional<Links>& links);

/// The entry's text alone, without the line feed.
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
/// section, group and the order of the commits. An entry is held packed, a
/// few dozen bytes, and laid out only as it is written.
class ChangelogSections {
 public:
  explicit ChangelogSections(ChangeGroups groups = ChangeGroups())
      : groups_(std::move(groups)) {}

  /// The groups the entries are put in.
  [[nodiscard]] const ChangeGroups& groups() const { return groups_; }

  /// The section of entries that are not written.
  static constexpr uint32_t kDropped = 0xFFFFFFFF;

  /// Gives the id of the commit listed as a number.
  using IdOf = std::function<std::string(uint32_t commit)>;
  /// Takes the text as it is written, in pieces.
  using Emit = std::function<void(std::string_view text)>;

  /// Adds an entry in `group` for the commit listed as number `commit`, as
  /// `PackEntry` packs it.
  void Add(uint32_t commit, ChangeGroup group, std::string_view packed);

  /// Puts each entry in the section `section_of` gives for its commit (0 is
  /// written first), or drops it for kDropped.
  template <typename SectionOf>
  void Assign(SectionOf&& section_of) {
    for (Item& item : items_) item.section = section_of(item.commit);
    sorted_ = false;
  }

  /// Writes, to `emit`, the sections whose headings `headings` gives, in
  /// order, but those without a heading: each heading, then, for each group
  /// that has entries, a blank line, "### " and the group's title, a blank
  /// line and the entries, one per line. Sections are separated by a blank
  /// line; section 0 is left out when it has no entries and
  /// `skip_empty_first`. Each section ends with a line feed.
  void Write(const std::vector<std::optional<std::string>>& headings,
             bool skip_empty_first, const IdOf& id_of,
             const std::optional<Links>& links, const Emit& emit);

  /// The text of section `section` alone, as `Write` writes it.
  [[nodiscard]] std::string WriteOne(uint32_t section, std::string_view heading,
                                     const IdOf& id_of,
                                     const std::optional<Links>& links);

 private:
  struct Item {
    uint32_t section;
    uint32_t commit;
    uint64_t offset;
    uint32_t size;
    ChangeGroup group;
  };
  using Iterator = std::vector<Item>::const_iterator;
  void Sort();
  void Body(Iterator begin, Iterator end, const IdOf& id_of,
            const std::optional<Links>& links, std::string& out,
            const Emit* emit) const;

  ChangeGroups groups_;
  std::vector<Item> items_;
  std::string text_;
  bool sorted_ = true;
};

}  // namespace gitcmt

#endif  // RELEASE_CHANGELOG_H_
