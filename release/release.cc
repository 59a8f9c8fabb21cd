// SPDX-License-Identifier: MIT
#include "release/release.h"

#include <algorithm>

#include "release/notes.h"

namespace gitcmt {
namespace {

// Splits `text` at NUL bytes into at most `n` fields.
std::vector<std::string_view> Fields(std::string_view text, size_t n) {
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

Bump BumpOf(const CommitNote& note) {
  if (note.kind == CommitNote::Kind::kRevert) return Bump::kPatch;
  if (note.kind != CommitNote::Kind::kChange || note.type == nullptr) {
    return Bump::kNone;
  }
  if (note.breaking) return Bump::kMajor;
  if (note.type->Name == "feat") return Bump::kMinor;
  if (note.type->Name == "fix" || note.type->Name == "perf")
    return Bump::kPatch;
  return Bump::kNone;
}

}  // namespace

std::vector<VersionTag> ParseTagList(std::string_view output) {
  std::vector<VersionTag> tags;
  while (!output.empty()) {
    const size_t feed = output.find('\n');
    const std::string_view line = output.substr(0, feed);
    output.remove_prefix(feed == std::string_view::npos ? output.size()
                                                        : feed + 1);
    const std::vector<std::string_view> f = Fields(line, 6);
    if (f.size() != 6) continue;
    std::string_view commit;
    if (f[1] == "commit") commit = f[2];
    if (f[1] == "tag" && f[3] == "commit") commit = f[4];
    if (commit.empty()) continue;
    std::optional<Version> version = ParseVersionTag(f[0]);
    if (!version || !version->Stable()) continue;
    tags.push_back({.name = std::string(f[0]),
                    .version = std::move(*version),
                    .commit = std::string(commit),
                    .date = std::string(f[5])});
  }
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
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

ReleaseLog::ReleaseLog(std::optional<Links> links) : links_(std::move(links)) {}

void ReleaseLog::Feed(std::string_view chunk) {
  while (!chunk.empty()) {
    const size_t end = chunk.find('\0');
    if (end == std::string_view::npos) {
      record_.append(chunk);
      return;
    }
    if (record_.empty()) {
      TakeRecord(chunk.substr(0, end));
    } else {
      record_.append(chunk.substr(0, end));
      TakeRecord(record_);
      record_.clear();
    }
    chunk.remove_prefix(end + 1);
  }
}

void ReleaseLog::TakeRecord(std::string_view record) {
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
  const std::string_view parents = space == std::string_view::npos
                                       ? std::string_view{}
                                       : first.substr(space + 1);
  if (mark == '-') {
    boundary_.emplace_back(id);
    return;
  }
  Take(id, parents, message);
}

void ReleaseLog::Take(std::string_view id, std::string_view parents,
                      std::string_view message) {
  const uint32_t number = graph_.Add(id, parents);
  size_t count = 0;
  for (std::string_view rest = parents; !rest.empty();) {
    const size_t space = rest.find(' ');
    if (space != 0) ++count;
    rest.remove_prefix(space == std::string_view::npos ? rest.size()
                                                       : space + 1);
  }
  const CommitNote note = ReadCommitNote(message, count);
  if (note.kind == CommitNote::Kind::kNonConforming) {
    ++non_conforming_;
    if (note.full_width) ++full_width_;
    return;
  }
  if (!note.Shows()) return;
  for (ChangeGroup group : GroupsOf(note)) {
    sections_.Add(number, group, EntryText(note, group, id, links_));
  }
  if (note.kind == CommitNote::Kind::kRevert && !note.reverted.empty()) {
    reverts_.emplace_back(number, note.reverted);
  }
  if (Bump bump = BumpOf(note); bump != Bump::kNone) {
    bumps_.emplace_back(number, bump);
  }
}

void ReleaseLog::Finish(std::span<const VersionTag> tags) {
  releases_.clear();
  std::vector<uint32_t> starts;
  for (const VersionTag& tag : tags) {
    if (std::optional<uint32_t> number = graph_.Find(tag.commit)) {
      releases_.push_back(&tag);
      starts.push_back(*number);
    }
  }
  const std::vector<uint32_t> release = graph_.AssignReleases(starts);
  // A revert and the commit it names drop out together when they are in
  // the same release (or both unreleased).
  std::vector<uint32_t> dropped;
  for (const auto& [revert, named] : reverts_) {
    std::optional<uint32_t> target = graph_.Find(named);
    if (target && release[*target] == release[revert]) {
      dropped.push_back(revert);
      dropped.push_back(*target);
    }
  }
  std::sort(dropped.begin(), dropped.end());
  auto is_dropped = [&dropped](uint32_t commit) {
    return std::binary_search(dropped.begin(), dropped.end(), commit);
  };
  const auto count = static_cast<uint32_t>(releases_.size());
  sections_.Assign([&](uint32_t commit) -> uint32_t {
    if (is_dropped(commit)) return ChangelogSections::kDropped;
    const uint32_t r = release[commit];
    return r == CommitGraph::kUnreleased ? 0 : count - r;
  });
  bump_ = Bump::kNone;
  for (const auto& [commit, bump] : bumps_) {
    if (release[commit] == CommitGraph::kUnreleased && !is_dropped(commit)) {
      bump_ = std::max(bump_, bump);
    }
  }
}

std::string ReleaseLog::Sections(const Layout& layout) const {
  const size_t count = releases_.size();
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
      if (layout.floor && layout.above &&
          ComparePrecedence(releases_[r - 1]->version, *layout.above) < 0) {
        below = *layout.floor;
      }
    } else if (layout.floor) {
      below = *layout.floor;
    }
    headings[count - r] = ReleaseTitle(tag.name, tag.date, below, links_);
  }
  return sections_.Write(headings, true);
}

std::string ReleaseLog::UnreleasedSection(std::string_view heading) const {
  return sections_.WriteOne(0, heading);
}

}  // namespace gitcmt
