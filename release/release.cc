// SPDX-License-Identifier: MIT
#include "release/release.h"

#include <algorithm>

#include "release/notes.h"

namespace gitcmt {
namespace {

// Splits `text` at NUL bytes into at most `n` fields.
std::vector<std::string_view> Fields(std::string_view text, size_t n) {
  // The last field keeps everything left, NULs included. With n = 3, "a\0b\0c\0d" gives "a", "b"
  // and "c\0d". Text with no NUL gives one field.
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < n) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) break;
    fields.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  fields.push_back(text);
  return fields;
}

// "2026-12-15" as 20261215, and back; 0 for anything else.
uint32_t PackDate(std::string_view date) {
  // Anything that is not exactly four digits, two digits and two digits joined by dashes packs to
  // 0. Eight digits always fit in a `uint32_t`.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return 0;
  uint32_t value = 0;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (date[i] < '0' || date[i] > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(date[i] - '0');
  }
  return value;
}

std::string UnpackDate(uint32_t value) {
  if (value == 0) return {};
  std::string date = std::to_string(value);
  // The later dash goes in first, so index 4 still counts from the start. For example, "20261215"
  // becomes "202612-15" and then "2026-12-15". 0 gives an empty date.
  date.insert(6, 1, '-');
  date.insert(4, 1, '-');
  return date;
}

}  // namespace

std::vector<VersionTag> ParseTagList(std::string_view output, bool prereleases,
                                     std::optional<std::string_view> prefix) {
  std::vector<VersionTag> tags;
  while (!output.empty()) {
    const size_t feed = output.find('\n');
    const std::string_view line = output.substr(0, feed);
    output.remove_prefix(feed == std::string_view::npos ? output.size()
                                                        : feed + 1);
    // Each line has six NUL-separated fields: the name, the object's type, its id, the type and id
    // of what a tag object points to, and the date. A line with fewer fields is skipped.
    const std::vector<std::string_view> f = Fields(line, 6);
    if (f.size() != 6) continue;
    std::string_view commit;
    // A lightweight tag names its commit in the third field. An annotated tag names it in the
    // fifth, and only when that object is a commit. Anything else is skipped.
    if (f[1] == "commit") commit = f[2];
    if (f[1] == "tag" && f[3] == "commit") commit = f[4];
    if (commit.empty()) continue;
    std::optional<Version> version =
        prefix ? ParsePackageTag(f[0], *prefix) : ParseVersionTag(f[0]);
    // With `prereleases`, only versions that are not stable are kept; without it, only stable
    // ones.
    if (!version || version->Stable() == prereleases) continue;
    tags.push_back({.name = std::string(f[0]),
                    .version = std::move(*version),
                    .commit = std::string(commit),
                    .date = std::string(f[5])});
  }
  // The sort is ascending by precedence, with the name breaking ties, so tags of equal precedence
  // always come out in the same order.
  std::stable_sort(tags.begin(), tags.end(),
                   [](const VersionTag& a, const VersionTag& b) {
                     const int order = ComparePrecedence(a.version, b.version);
                     return order != 0 ? order < 0 : a.name < b.name;
                   });
  return tags;
}

const VersionTag* FindTag(std::span<const VersionTag> tags,
                          std::string_view name) {
  for (const VersionTag& tag : tags) {
    // The first tag with the name is returned, and nullptr when none has it.
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

ReleaseLog::ReleaseLog(std::optional<Links> links, const Convention& convention)
    : links_(std::move(links)),
      convention_(convention),
      sections_(ChangeGroups(convention)) {}

void ReleaseLog::Feed(std::string_view chunk) {
  // `records_` puts chunks together into whole records, so a record split across two chunks still
  // reaches `TakeRecord` once.
  records_.Feed(chunk, [this](std::string_view record) { TakeRecord(record); });
}

void ReleaseLog::TakeRecord(std::string_view record) {
  // The record's first line is a mark character, then the id, the date and the parents separated
  // by spaces; the message follows the first newline. For example, "Xc1 D p1 p2" gives id c1, date
  // D and parents "p1 p2".
  const size_t feed = record.find('\n');
  std::string_view first = record.substr(0, feed);
  const std::string_view message = feed == std::string_view::npos
                                       ? std::string_view{}
                                       : record.substr(feed + 1);
  if (first.empty()) return;
  const char mark = first.front();
  first.remove_prefix(1);
  const size_t space = first.find(' ');
  const std::string_view id = first.substr(0, space);
  std::string_view rest = space == std::string_view::npos
                              ? std::string_view{}
                              : first.substr(space + 1);
  const size_t date_end = rest.find(' ');
  const std::string_view date = rest.substr(0, date_end);
  rest.remove_prefix(date_end == std::string_view::npos ? rest.size()
                                                        : date_end + 1);
  // A record marked '-' only names a boundary commit. It gets no number, date or note.
  if (mark == '-') {
    boundary_.emplace_back(id);
    return;
  }
  Take(id, date, rest, message);
}

void ReleaseLog::Take(std::string_view id, std::string_view date,
                      std::string_view parents, std::string_view message) {
  // `dates_` and `skipped_` each get one entry per `Add`, in the same order, so they are read by
  // the number `graph_` returns.
  const uint32_t number = graph_.Add(id, parents);
  dates_.push_back(PackDate(date));
  size_t count = 0;
  for (std::string_view rest = parents; !rest.empty();) {
    const size_t space = rest.find(' ');
    // Empty pieces between doubled spaces are not counted. "p1 p2" counts 2 and "" counts 0, and
    // more than one makes `ReadCommitNote` leave the commit out as a merge.
    if (space != 0) ++count;
    rest.remove_prefix(space == std::string_view::npos ? rest.size()
                                                       : space + 1);
  }
  const CommitNote note = ReadCommitNote(message, count, convention_);
  // 0 marks a commit that conforms or is left out, 1 a non-conforming one, and 2 one kept out only
  // by full-width punctuation. `CountSkipped` later recounts from these marks.
  skipped_.push_back(0);
  if (note.kind == CommitNote::Kind::kNonConforming) {
    skipped_.back() = note.full_width ? 2 : 1;
    ++non_conforming_;
    if (note.full_width) ++full_width_;
    return;
  }
  // A note that does not show gets no section entry, no revert pair and no bump.
  if (!note.Shows()) return;
  for (ChangeGroup group : sections_.groups().Of(note)) {
    sections_.Add(number, group, PackEntry(note, group));
  }
  // Reverts that name a commit are kept so `Finish` can pair them with the commit they name.
  if (note.kind == CommitNote::Kind::kRevert && !note.reverted.empty()) {
    reverts_.emplace_back(number, note.reverted);
  }
  if (Bump bump = note.CallsFor(); bump != Bump::kNone) {
    bumps_.emplace_back(number, bump);
  }
}

void ReleaseLog::Finish(std::span<const VersionTag> tags,
                        std::span<const VersionTag> prereleases,
                        const std::vector<bool>* members) {
  // Null `members` means every commit counts. A commit number past the end of `members` does not
  // count.
  auto member = [members](uint32_t commit) {
    return members == nullptr ||
           (commit < members->size() && (*members)[commit]);
  };
  // Everything below is worked out again on each call, so one log can be finished for one package
  // after another.
  CountSkipped(members);
  releases_.clear();
  release_dates_.clear();
  std::vector<uint32_t> starts;
  auto take = [&](const VersionTag& tag) {
    std::optional<uint32_t> number = graph_.Find(tag.commit);
    // A tag whose commit is not in the graph is not reached from HEAD and gets no release.
    if (!number) return;
    releases_.push_back(&tag);
    release_dates_.push_back(tag.date.empty() ? UnpackDate(dates_[*number])
                                              : tag.date);
    starts.push_back(*number);
  };
  for (const VersionTag& tag : tags) take(tag);
  stable_count_ = releases_.size();
  // Only pre-releases above the highest stable release taken get one. For example, with 1.2.0
  // taken, 1.2.0-rc.1 is passed over and 1.3.0-rc.1 is taken. With no stable release, every
  // reached pre-release is taken.
  for (const VersionTag& tag : prereleases) {
    if (stable_count_ == 0 ||
        ComparePrecedence(tag.version, releases_[stable_count_ - 1]->version) >
            0) {
      take(tag);
    }
  }
  const std::vector<uint32_t> release = graph_.AssignReleases(starts);
  // The release a commit goes to once a stable release is made: the
  // pre-releases' commits are not released yet.
  const auto stable = static_cast<uint32_t>(stable_count_);
  auto stable_release = [&release, stable](uint32_t commit) {
    const uint32_t r = release[commit];
    // Indexes at or above `stable_count_` belong to pre-releases, so here their commits count as
    // not yet released.
    return r >= stable ? CommitGraph::kUnreleased : r;
  };
  // A revert and the commit it names drop out together when they are in
  // the same section (or both unreleased); for the next version, when they
  // are in the same release.
  std::vector<uint32_t> dropped;
  std::vector<uint32_t> dropped_for_bump;
  for (const auto& [revert, named] : reverts_) {
    std::optional<uint32_t> target = graph_.Find(named);
    // A pair is considered only when the revert and any commit it names found in the graph both
    // belong to the package.
    if (!member(revert) || (target && !member(*target))) continue;
    if (target && release[*target] == release[revert]) {
      dropped.push_back(revert);
      dropped.push_back(*target);
    }
    if (target && stable_release(*target) == stable_release(revert)) {
      dropped_for_bump.push_back(revert);
      dropped_for_bump.push_back(*target);
    }
  }
  // Both lists are sorted so that `in` can use a binary search.
  std::sort(dropped.begin(), dropped.end());
  std::sort(dropped_for_bump.begin(), dropped_for_bump.end());
  auto in = [](const std::vector<uint32_t>& set, uint32_t commit) {
    return std::binary_search(set.begin(), set.end(), commit);
  };
  const auto count = static_cast<uint32_t>(releases_.size());
  sections_.Assign([&](uint32_t commit) -> uint32_t {
    if (!member(commit) || in(dropped, commit)) {
      return ChangelogSections::kDropped;
    }
    const uint32_t r = release[commit];
    // Section 0 is unreleased, and release r gets count - r, so the newest release gets 1. For
    // example, with count = 3, r = 2 gives section 1 and r = 0 gives section 3.
    return r == CommitGraph::kUnreleased ? 0 : count - r;
  });
  // `bump_` takes the highest bump since the last stable release, pre-release commits included.
  // `new_bump_` takes the highest since every release taken, pre-releases included.
  bump_ = Bump::kNone;
  new_bump_ = Bump::kNone;
  for (const auto& [commit, bump] : bumps_) {
    if (!member(commit)) continue;
    if (stable_release(commit) == CommitGraph::kUnreleased &&
        !in(dropped_for_bump, commit)) {
      bump_ = std::max(bump_, bump);
    }
    if (release[commit] == CommitGraph::kUnreleased && !in(dropped, commit)) {
      new_bump_ = std::max(new_bump_, bump);
    }
  }
}

void ReleaseLog::CountSkipped(const std::vector<bool>* members) {
  non_conforming_ = 0;
  full_width_ = 0;
  for (uint32_t commit = 0; commit < skipped_.size(); ++commit) {
    if (skipped_[commit] == 0) continue;
    // Only commits the package holds are counted.
    if (members != nullptr &&
        (commit >= members->size() || !(*members)[commit])) {
      continue;
    }
    ++non_conforming_;
    if (skipped_[commit] == 2) ++full_width_;
  }
}

std::string ReleaseLog::Sections(const Layout& layout) {
  std::string text;
  WriteSections(layout, [&text](std::string_view piece) { text += piece; });
  return text;
}

void ReleaseLog::WriteSections(const Layout& layout,
                               const ChangelogSections::Emit& emit) {
  const size_t count = releases_.size();
  // There is one heading per release plus index 0 for the unreleased section. A release at or
  // below `layout.above` gets no heading.
  std::vector<std::optional<std::string>> headings(count + 1);
  headings[0] = layout.unreleased;
  for (size_t r = 0; r < count; ++r) {
    const VersionTag& tag = *releases_[r];
    if (layout.above && ComparePrecedence(tag.version, *layout.above) <= 0) {
      continue;
    }
    std::optional<std::string_view> below;
    if (r > 0) {
      below = releases_[r - 1]->name;
      // The previous release is the comparison base unless it lies below `layout.above` and a
      // floor is given; then the floor is used. The oldest release uses the floor when there is
      // one.
      if (layout.floor && layout.above &&
          ComparePrecedence(releases_[r - 1]->version, *layout.above) < 0) {
        below = *layout.floor;
      }
    } else if (layout.floor) {
      below = *layout.floor;
    }
    // Heading index count - r matches the section numbers `Finish` assigns.
    headings[count - r] =
        ReleaseTitle(tag.name, release_dates_[r], below, links_);
  }
  sections_.Write(headings, true, IdOf(), links_, emit);
}

std::string ReleaseLog::UnreleasedSection(std::string_view heading) {
  // Section 0 holds the unreleased commits.
  return sections_.WriteOne(0, heading, IdOf(), links_);
}

std::optional<std::string> ReleaseLog::SectionBody(std::string_view tag) {
  for (size_t r = 0; r < releases_.size(); ++r) {
    if (releases_[r]->name != tag) continue;
    // The section number is computed as in `Finish`. For example, with three releases, the tag at
    // r = 1 is section 2.
    const auto section = static_cast<uint32_t>(releases_.size() - r);
    // The section without its heading line and the blank line under it.
    std::string text = sections_.WriteOne(section, "", IdOf(), links_);
    text.erase(0, std::min<size_t>(text.size(), 2));
    return text;
  }
  return std::nullopt;
}

ChangelogSections::IdOf ReleaseLog::IdOf() const {
  // The function returned captures `this`, so it must not be used after the log is gone.
  return [this](uint32_t commit) { return graph_.Id(commit); };
}

}  // namespace gitcmt
