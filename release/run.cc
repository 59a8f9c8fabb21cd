// SPDX-License-Identifier: MIT
#include "release/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/text.h"
#include "commit/commit.h"
#include "commit/file.h"
#include "commit/signals.h"
#include "commit/spawn.h"
#include "commit/stream.h"
#include "convention/convention.h"
#include "convention/rules.h"
#include "release/changelog_file.h"
#include "release/release.h"
#include "release/shallow.h"
#include "release/steps.h"
#include "release/version_files.h"

namespace gitcmt {

int WriteChangelog(std::string_view path, const Convention& convention,
                   std::ostream& out, std::ostream& err,
                   const Releasing& releasing) {
  // The tags are read first, not beside the listing: a git reading the
  // tagged objects maps much of the pack, and two such gits at once would
  // double what the listing costs in memory.
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases, releasing)) {
    return CannotRead(*failure, err);
  }
  // A package's commits, when one is released.
  std::vector<bool> members;
  std::vector<bool>* of_package =
      releasing.package != nullptr ? &members : nullptr;
  ReleaseLog log(ReadLinks(), convention);
  if (path == "-") {
    if (auto failure = ListCommits({}, false, log, releasing, of_package)) {
      return CannotRead(*failure, err);
    }
    if (CutShort(log, err)) return 2;
    log.Finish(tags, prereleases, of_package);
    TellNonConforming(log, err);
    log.WriteSections(
        {.unreleased = UnreleasedHeading(), .above = {}, .floor = {}},
        [&out](std::string_view piece) {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
    // What is streamed is flushed and checked as the rest is written.
    return WriteOut({}, out, err);
  }
  const std::string file(path);
  FileState state;
  if (auto failure = ReadChangelogFile(file, tags, state)) {
    WriteLine(err, failure->text);
    return 2;
  }
  if (auto failure = ListForFile(state, log, releasing, of_package)) {
    return CannotRead(*failure, err);
  }
  if (CutShort(log, err)) return 2;
  const std::vector<VersionTag> shown = Above(prereleases, state.newest);
  log.Finish(tags, shown, of_package);
  TellNonConforming(log, err);
  const std::string text = MergeChangelog(
      state.old, log.Sections(FileLayout(state)), state.kept_from);
  if (auto failure = WriteFileIfChanged(state, text)) {
    WriteLine(err, failure->text);
    return 2;
  }
  return 0;
}

int PrintNextVersion(std::optional<std::string_view> pre,
                     const Convention& convention, std::ostream& out,
                     std::ostream& err) {
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases)) {
    return CannotRead(*failure, err);
  }
  // First what no version tag reaches. When a boundary of that listing is
  // no release's commit, a tag that HEAD cannot reach may have hidden
  // commits of HEAD's: then what the releases on the boundary do not reach.
  std::vector<std::string> excluded;
  excluded.reserve(tags.size());
  for (const VersionTag& tag : tags) excluded.push_back(tag.commit);
  auto log = std::make_unique<ReleaseLog>(std::nullopt, convention);
  if (auto failure = ListCommits(excluded, true, *log)) {
    return CannotRead(*failure, err);
  }
  std::vector<std::string> releases;
  const VersionTag* highest = nullptr;
  bool exact = true;
  // Nothing listed: HEAD itself is the boundary.
  std::vector<std::string> boundary = log->boundary();
  if (log->size() == 0) {
    std::string head;
    if (auto failure =
            AskGit({"rev-parse", "--verify", "HEAD^{commit}"}, head)) {
      return CannotRead(*failure, err);
    }
    boundary.push_back(head);
  }
  for (const std::string& id : boundary) {
    bool found = false;
    for (const VersionTag& tag : tags) {
      if (tag.commit != id) continue;
      found = true;
      releases.push_back(id);
      highest = Higher(highest, &tag);
    }
    exact = exact && found;
  }
  if (!exact) {
    log = std::make_unique<ReleaseLog>(std::nullopt, convention);
    if (auto failure = ListCommits(releases, false, *log)) {
      return CannotRead(*failure, err);
    }
  }
  if (CutShort(*log, err)) return 2;
  const std::vector<VersionTag> shown = Above(prereleases, highest);
  log->Finish(tags, shown);
  TellNonConforming(*log, err);
  highest = PreviousRelease(tags, highest, *log);
  const std::optional<Version> next =
      NextRelease(*log, highest, pre, prereleases);
  if (!next) {
    WriteLine(err, std::string(kNothingToRelease));
    return 1;
  }
  WriteLine(out, next->Name());
  return 0;
}

int BumpRelease(bool sign, std::optional<std::string_view> pre,
                const Convention& convention, const Workspace& workspace,
                std::ostream& out, std::ostream& err) {
  std::string top;
  if (auto failure = AskGit({"rev-parse", "--show-toplevel"}, top)) {
    return CannotRead(*failure, err);
  }
  const std::string path = top + "/" + std::string(kChangelogName);
  std::vector<std::string> tracked;
  if (auto failure = TrackedVersionFiles(top, tracked)) {
    return CannotRead(*failure, err);
  }
  std::vector<std::string> names = CheckedNames(top, tracked);
  const std::vector<std::pair<VersionFileKind, std::string>> package_files =
      PackageFiles(workspace);
  for (const auto& [kind, name] : package_files) {
    if (Exists(AtTop(top, name))) names.push_back(name);
  }
  if (int refused = RefuseUncommitted(top, names, err); refused != 0) {
    return refused;
  }
  std::vector<VersionFile> files;
  if (auto failure = ReadVersionFiles(top, tracked, files)) {
    WriteLine(err, failure->text);
    return 2;
  }
  if (auto failure = ReadPackageFiles(top, package_files, files)) {
    WriteLine(err, failure->text);
    return 2;
  }
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases)) {
    return CannotRead(*failure, err);
  }
  std::string at_head;
  if (auto failure = AskGit({"tag", "--points-at", "HEAD"}, at_head)) {
    return CannotRead(*failure, err);
  }
  for (std::string_view rest = at_head; !rest.empty();) {
    const size_t feed = rest.find('\n');
    if (const VersionTag* tag = FindTag(tags, rest.substr(0, feed))) {
      WriteLine(err,
                "HEAD 已有版本标签 " + tag->name + std::string(kNotReleased));
      return 1;
    }
    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
  }

  FileState state;
  if (auto failure = ReadChangelogFile(path, tags, state)) {
    WriteLine(err, failure->text);
    return 2;
  }
  const std::optional<Links> links = ReadLinks();
  ReleaseLog log(links, convention);
  if (auto failure = ListForFile(state, log)) return CannotRead(*failure, err);
  if (CutShort(log, err)) return 2;
  // A release's section lists everything since the release before; a
  // pre-release's, what came after the pre-releases above that release.
  std::vector<VersionTag> shown;
  if (pre) shown = Above(prereleases, state.newest);
  log.Finish(tags, shown);
  TellNonConforming(log, err);
  const VersionTag* previous = PreviousRelease(tags, state.newest, log);
  std::optional<Version> next = NextRelease(log, previous, pre, prereleases);
  if (!next) {
    WriteLine(err, std::string(kNothingToRelease));
    return 1;
  }
  const std::string name = next->Name();
  if (GitSays({"rev-parse", "-q", "--verify", "refs/tags/" + name})) {
    WriteLine(err, "标签 " + name + " 已存在" + std::string(kNotReleased));
    return 1;
  }

  std::optional<std::string_view> below;
  if (previous != nullptr) below = previous->name;
  if (!log.prereleases().empty()) below = log.prereleases().back()->name;
  ReleaseLog::Layout layout = FileLayout(state);
  const std::string heading = ReleaseTitle(name, Today(), below, links);
  layout.unreleased = heading;
  const std::string text =
      MergeChangelog(state.old, log.Sections(layout), state.kept_from);
  TellUnwritten(files, err);
  // The version files hold the version without the tag's prefix.
  next->prefix.clear();
  const std::string version = next->Name();
  ReleaseFiles written;
  written.Add(state, text);
  for (const VersionFile& file : files) {
    if (file.spots.state == VersionSpots::State::kFound) {
      written.Add(file, version);
    }
  }
  if (std::optional<int> status =
          CommitRelease(written, name, std::nullopt, sign, out, err)) {
    return *status;
  }
  // The tag's message is the release's section, its headings kept.
  return MakeTag(name, log.UnreleasedSection(heading), sign, out, err);
}

int WriteNotes(std::string_view tag, const Convention& convention,
               std::ostream& out, std::ostream& err,
               const Releasing& releasing) {
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases, releasing)) {
    return CannotRead(*failure, err);
  }
  auto reached = [](const VersionTag& t) {
    return GitSays({"merge-base", "--is-ancestor", t.commit, "HEAD"});
  };
  // Not such a tag: the nearest version tag that HEAD reaches, at most two
  // edits away, is suggested.
  auto not_a_tag = [&] {
    std::vector<std::pair<size_t, const VersionTag*>> close;
    for (const auto* list : {&tags, &prereleases}) {
      for (const VersionTag& t : *list) {
        const size_t distance = EditDistance(tag, t.name);
        if (t.name != tag && distance <= 2) close.emplace_back(distance, &t);
      }
    }
    std::stable_sort(
        close.begin(), close.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict) of
    // nothing in `"…" + string`.
    std::string text = "'";
    text.append(tag).append("' 不是 HEAD 可及的版本标签");
    for (const auto& [distance, t] : close) {
      if (!reached(*t)) continue;
      text.append("；是否想写 '").append(t->name).append("'?");
      break;
    }
    WriteLine(err, text);
    return 1;
  };
  const VersionTag* target = FindTag(tags, tag);
  if (target == nullptr) target = FindTag(prereleases, tag);
  if (target == nullptr) return not_a_tag();
  // The release below, the highest that HEAD reaches: what it reaches is in
  // no section of the tag's.
  size_t stable_end = 0;  // the releases up to the tag
  while (stable_end < tags.size() &&
         ComparePrecedence(tags[stable_end].version, target->version) <= 0) {
    ++stable_end;
  }
  const VersionTag* below = nullptr;
  for (size_t i = stable_end; i > 0 && below == nullptr; --i) {
    const VersionTag& t = tags[i - 1];
    if (ComparePrecedence(t.version, target->version) < 0 && reached(t)) {
      below = &t;
    }
  }
  // A pre-release's section is what it holds after the pre-releases below
  // it, as the changelog showed it before its release.
  std::vector<VersionTag> shown;
  if (!target->version.Stable()) {
    for (const VersionTag& t : Above(prereleases, below)) {
      if (ComparePrecedence(t.version, target->version) <= 0)
        shown.push_back(t);
    }
  }
  ReleaseLog log(ReadLinks(), convention);
  std::vector<std::string> excluded;
  if (below != nullptr) excluded.push_back(below->commit);
  std::vector<bool> members;
  std::vector<bool>* of_package =
      releasing.package != nullptr ? &members : nullptr;
  if (auto failure = ListCommits(excluded, false, log, releasing, of_package)) {
    return CannotRead(*failure, err);
  }
  if (CutShort(log, err)) return 2;
  // HEAD reaches the tag when the listing holds its commit (or, rarely, when
  // the release below reaches that commit too: then it has nothing to show).
  if (!log.Lists(target->commit) && !reached(*target)) return not_a_tag();
  log.Finish(std::span<const VersionTag>(tags).first(stable_end), shown,
             of_package);
  return WriteOut(log.SectionBody(target->name).value_or(""), out, err);
}

}  // namespace gitcmt
