// SPDX-License-Identifier: MIT
#include "release/packages.h"

#include <memory>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/text.h"
#include "release/changelog.h"
#include "release/changelog_file.h"
#include "release/release.h"
#include "release/steps.h"
#include "release/version.h"

namespace gitcmt {
namespace {

// One package's next release, as worked out from the one listing.
struct PackageRelease {
  // Holds a pointer to the workspace's package, so the workspace must outlive it. `NextOf` fills
  // the version fields, and `BumpPackages` fills the fields marked -bump.
  explicit PackageRelease(const Package& of) : package(&of) {}
  const Package* package;
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  // The pre-releases with sections of their own: the log points into it.
  std::vector<VersionTag> shown;
  // Points into `tags`, so it stays valid only while `tags` holds its elements.
  const VersionTag* previous = nullptr;  // its highest release HEAD reaches
  std::string name;                      // the new tag
  std::string version;                   // the same without the prefix
  FileState changelog;                   // -bump: PATH/CHANGELOG.md
  std::string text;                      // -bump: its new text
  std::string section;                   // -bump: the tag's message
};

// Whether the listing of `git for-each-ref` (kTagListFormat) holds a tag
// named `name`.
bool TagListed(std::string_view listing, std::string_view name) {
  bool listed = false;
  ForEachLine(listing, [&](std::string_view line, size_t) {
    listed = listed || (line.starts_with(name) && line.size() > name.size() &&
                        line[name.size()] == '\0');
  });
  return listed;
}

// The released packages the mode is about: `only`, or every released one.
std::vector<const Package*> Chosen(const Workspace& workspace,
                                   const Package* only) {
  // Without `only`, the packages are taken in the workspace's order and unreleased ones are left
  // out. That order is the order of the output lines and the tags.
  std::vector<const Package*> chosen;
  if (only != nullptr) {
    chosen.push_back(only);
    return chosen;
  }
  for (const Package& package : workspace.packages()) {
    if (package.released) chosen.push_back(&package);
  }
  return chosen;
}

// What the release modes read for `chosen`: the tags' listing, HEAD's whole
// history in `log` and which of its commits are each package's (by the
// package's place in the workspace).
struct Listing {
  std::string tags;
  // Indexed by `workspace.IndexOf`, each entry marks, by commit number in the log, the commits
  // that belong to that package.
  std::vector<std::vector<bool>> members;
};

int ListPackages(const Workspace& workspace,
                 const std::vector<const Package*>& chosen, ReleaseLog& log,
                 Listing& listing, std::ostream& err) {
  if (auto failure = ReadTagListing(listing.tags)) {
    return CannotRead(*failure, err);
  }
  // One package is listed with git's own path filter. Only its entry is filled; the other
  // packages' entries stay empty.
  if (chosen.size() == 1) {
    listing.members.assign(workspace.packages().size(), {});
    std::vector<bool>& of = listing.members[workspace.IndexOf(*chosen.front())];
    if (auto failure = ListCommits(
            {}, false, log,
            {.workspace = &workspace, .package = chosen.front()}, &of)) {
      return CannotRead(*failure, err);
    }
  } else if (auto failure = ListWithPaths(workspace, log, listing.members)) {
    return CannotRead(*failure, err);
  }
  // A listing cut short ends the mode with status 2 before any package is worked out.
  if (CutShort(log, err)) return 2;
  // This marks commits that belong to at least one chosen package. `CountSkipped` then counts only
  // those, so the non-conforming report covers just the chosen packages.
  std::vector<bool> any(log.size(), false);
  for (const Package* package : chosen) {
    const std::vector<bool>& of = listing.members[workspace.IndexOf(*package)];
    for (size_t i = 0; i < of.size(); ++i) {
      if (of[i]) any[i] = true;
    }
  }
  log.CountSkipped(&any);
  TellNonConforming(log, err);
  return 0;
}

// Works out `release`'s next version from `log` (the whole history): none
// when its commits call for none. `for_bump`: a stable release folds the
// pre-releases' sections into its own.
bool NextOf(PackageRelease& release, const Listing& listing, ReleaseLog& log,
            const Workspace& workspace, std::optional<std::string_view> pre,
            bool for_bump) {
  const Package& package = *release.package;
  // The one tag listing is parsed twice for this package's prefix: once for stable tags and once
  // for pre-releases.
  release.tags = ParseTagList(listing.tags, false, package.tag_prefix);
  release.prereleases = ParseTagList(listing.tags, true, package.tag_prefix);
  // The listing holds all that HEAD reaches: its highest listed release is
  // the one the next version follows.
  for (auto tag = release.tags.rbegin(); tag != release.tags.rend(); ++tag) {
    if (log.Lists(tag->commit)) {
      release.previous = &*tag;
      break;
    }
  }
  // A stable -bump leaves `shown` empty. The pre-releases' commits then fall into the unreleased
  // section, which is how they fold into the stable release's own section.
  if (pre || !for_bump) {
    release.shown = Above(release.prereleases, release.previous);
  }
  // `Finish` keeps pointers into `release.tags` and `release.shown`. Each release uses the log
  // before the next `NextOf` calls `Finish` again for another package.
  log.Finish(release.tags, release.shown,
             &listing.members[workspace.IndexOf(package)]);
  std::optional<Version> next = NextRelease(
      log, release.previous, pre, release.prereleases, package.tag_prefix);
  if (!next) return false;
  release.name = next->Name();
  next->prefix.clear();
  release.version = next->Name();
  return true;
}

}  // namespace

const Package* PackageOfTag(const Workspace& workspace, std::string_view tag) {
  const Package* found = nullptr;
  for (const Package& package : workspace.packages()) {
    // Packages whose prefix is no longer than the one found so far are skipped, so the longest
    // matching prefix wins. Of two matches of equal length, the first in the workspace's order is
    // kept.
    if (found != nullptr &&
        found->tag_prefix.size() >= package.tag_prefix.size()) {
      continue;
    }
    if (ParsePackageTag(tag, package.tag_prefix)) found = &package;
  }
  return found;
}

int PrintPackageVersions(std::optional<std::string_view> pre,
                         const Workspace& workspace, const Package* only,
                         const Convention& convention, std::ostream& out,
                         std::ostream& err) {
  const std::vector<const Package*> chosen = Chosen(workspace, only);
  // This log is built without links because no headings are written in this mode.
  auto log = std::make_unique<ReleaseLog>(std::nullopt, convention);
  Listing listing;
  if (int status = ListPackages(workspace, chosen, *log, listing, err)) {
    return status;
  }
  std::string text;
  for (const Package* package : chosen) {
    PackageRelease release(*package);
    // `for_bump` is false, so every pre-release above the previous release keeps its own place
    // while the next version is worked out.
    if (NextOf(release, listing, *log, workspace, pre, false)) {
      text += release.name;
      text += '\n';
    }
  }
  // Status 1 when no chosen package has anything to release.
  if (text.empty()) {
    WriteLine(err, std::string(kNothingToRelease));
    return 1;
  }
  return WriteOut(text, out, err);
}

int BumpPackages(bool sign, std::optional<std::string_view> pre,
                 const Workspace& workspace, const Package* only,
                 const Convention& convention, std::ostream& out,
                 std::ostream& err) {
  std::string top;
  // Package paths are relative to the top of the work tree, so every file is found from here.
  if (auto failure = AskGit({"rev-parse", "--show-toplevel"}, top)) {
    return CannotRead(*failure, err);
  }
  const std::vector<const Package*> chosen = Chosen(workspace, only);
  const std::optional<Links> links = ReadLinks();
  auto log = std::make_unique<ReleaseLog>(links, convention);
  Listing listing;
  if (int status = ListPackages(workspace, chosen, *log, listing, err)) {
    return status;
  }
  // The date is read once, so every package's heading gets the same date.
  const std::string today = Today();
  std::vector<PackageRelease> releases;
  for (const Package* package : chosen) {
    PackageRelease release(*package);
    if (!NextOf(release, listing, *log, workspace, pre, true)) continue;
    // An existing tag stops the whole run with status 1 before any file is read or written, so no
    // package is released alone.
    if (TagListed(listing.tags, release.name)) {
      WriteLine(err,
                "标签 " + release.name + " 已存在" + std::string(kNotReleased));
      return 1;
    }
    const std::string path =
        AtTop(top, package->path + "/" + std::string(kChangelogName));
    // The predicate tells the changelog reader which tags HEAD reaches. A file that cannot be read
    // stops the run with status 2.
    if (auto failure = ReadChangelogFile(
            path, release.tags, release.changelog,
            [&log](const VersionTag& tag) { return log->Lists(tag.commit); })) {
      WriteLine(err, failure->text);
      return 2;
    }
    // The heading compares against the previous stable release. When the log kept pre-releases
    // (only with `pre`), its last pre-release replaces it.
    std::optional<std::string_view> below;
    if (release.previous != nullptr) below = release.previous->name;
    if (!log->prereleases().empty()) below = log->prereleases().back()->name;
    const std::string heading = ReleaseTitle(release.name, today, below, links);
    ReleaseLog::Layout layout = FileLayout(release.changelog);
    // Retitling the unreleased section with the new tag's heading makes the commits since the last
    // release into the new version's section.
    layout.unreleased = heading;
    release.text = MergeChangelog(release.changelog.old, log->Sections(layout),
                                  release.changelog.kept_from);
    // The tag's message is that same section under the same heading.
    release.section = log->UnreleasedSection(heading);
    releases.push_back(std::move(release));
  }
  if (releases.empty()) {
    WriteLine(err, std::string(kNothingToRelease));
    return 1;
  }
  // The listing is not needed any more: its memory goes before git commits.
  log.reset();

  // These are the files the commit will change, relative to the top. A package file is included
  // only when it exists. They are all checked for uncommitted changes before anything is written.
  std::vector<std::string> names;
  for (const PackageRelease& release : releases) {
    names.push_back(release.package->path + "/" + std::string(kChangelogName));
    if (auto file = PackageFile(*release.package)) {
      if (Exists(AtTop(top, file->second))) names.push_back(file->second);
    }
  }
  if (int refused = RefuseUncommitted(top, names, err); refused != 0) {
    return refused;
  }
  ReleaseFiles files;
  std::vector<VersionFile> manifests;
  for (const PackageRelease& release : releases) {
    files.Add(release.changelog, release.text);
    std::optional<VersionFile> manifest;
    if (auto file = PackageFile(*release.package)) {
      // A package file that does not parse stops the run with status 2 before any file is written.
      if (auto failure =
              ReadVersionFile(top, file->first, file->second, {}, manifest)) {
        WriteLine(err, failure->text);
        return 2;
      }
    }
    if (manifest) {
      manifests.push_back(std::move(*manifest));
      // Only a package file whose version was found is rewritten. The others are reported by
      // `TellUnwritten`.
      if (manifests.back().spots.state == VersionSpots::State::kFound) {
        files.Add(manifests.back(), release.version);
      }
    }
  }
  TellUnwritten(manifests, err);
  std::string subject;
  std::optional<std::string> body;
  // With `only`, exactly one package was chosen, so `releases` holds one entry and its tag is the
  // subject. Otherwise the subject counts the packages and the body lists one tag a line.
  if (only != nullptr) {
    subject = releases.front().name;
  } else {
    subject = "发布 " + std::to_string(releases.size()) + " 个包";
    body.emplace();
    for (const PackageRelease& release : releases) {
      if (!body->empty()) *body += '\n';
      *body += release.name;
    }
  }
  // A status from `CommitRelease` ends the run there, so no tag is made for a commit that did not
  // happen.
  if (std::optional<int> status =
          CommitRelease(files, subject, std::move(body), sign, out, err)) {
    return *status;
  }
  int status = 0;
  // Every tag is tried even after one fails. The result is the highest status `MakeTag` returned.
  for (const PackageRelease& release : releases) {
    status = std::max(status,
                      MakeTag(release.name, release.section, sign, out, err));
  }
  return status;
}

}  // namespace gitcmt
