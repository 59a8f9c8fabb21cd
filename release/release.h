// SPDX-License-Identifier: MIT
// The releases of a history: its version tags, the commits `git log` lists,
// the release each commit belongs to, the changelog's sections and the next
// version they call for, as plain functions over texts and commits. How git
// is asked for them is in run.h.
//
// Calling sequence:
//
//   std::vector<VersionTag> tags = ParseTagList(for_each_ref_output);
//   ReleaseLog log(links);
//   log.Feed(chunk) ...                  // git log -z --format=kLogFormat
//   log.Finish(tags);
//   std::string text = log.Sections({.unreleased = UnreleasedHeading()});
//   Bump bump = log.UnreleasedBump();
//
// A commit belongs to the lowest release (by version precedence) whose tag
// reaches it; what no release reaches is not released. Only the commits the
// listing holds are judged: when the listing leaves out what some tags
// reach (`git log HEAD --not TAG...`), those tags must be releases of the
// history (reachable from HEAD), and what they reach is theirs or lower.
#ifndef RELEASE_RELEASE_H_
#define RELEASE_RELEASE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "release/changelog.h"
#include "release/history.h"
#include "release/links.h"
#include "release/version.h"

namespace gitcmt {

/// A tag whose name is a release version.
struct VersionTag {
  std::string name;
  Version version;
  std::string commit;  ///< the commit it names, in hexadecimal
  std::string date;    ///< YYYY-MM-DD, an annotated tag's own; else empty
};

/// The `git for-each-ref` format that `ParseTagList` reads: one line per tag
/// with its name, its object's type and id, the type and id of the object
/// an annotated tag names, and an annotated tag's date, separated by NUL
/// bytes. A lightweight tag's date is its commit's, which the listing gives:
/// git need not read every tagged commit for it.
inline constexpr std::string_view kTagListFormat =
    "%(refname:strip=2)%00%(objecttype)%00%(objectname)%00%(*objecttype)"
    "%00%(*objectname)%00%(taggerdate:format:%Y-%m-%d)";

/// The `git log -z` format that `ReleaseLog::Feed` reads: the mark ("-" for
/// a boundary commit), the id, the committer date as recorded (YYYY-MM-DD)
/// and the parents' ids on the first line, then the message.
inline constexpr std::string_view kLogFormat = "%m%H %cs %P%n%B";

/// The `git log -z --name-only --no-renames` format that
/// `ReleaseLog::FeedWithPaths` reads: kLogFormat after a NUL byte, which
/// tells a commit's record from the paths of the commit before it.
inline constexpr std::string_view kPathLogFormat = "%x00%m%H %cs %P%n%B";

/// Returns the tags of `output` whose name is a version without pre-release
/// part (with one, when `prereleases`) and that name a commit, lowest
/// precedence first (by name between equal versions). With `prefix` (a
/// package's tags), only the names that are `prefix` and then a version
/// without "v" ("create-vite@9.1.2"; "v1.2.3" for the prefix "v"), whose
/// `Version::prefix` is then `prefix`.
[[nodiscard]] std::vector<VersionTag> ParseTagList(
    std::string_view output, bool prereleases = false,
    std::optional<std::string_view> prefix = std::nullopt);

/// Returns the tag among `tags` named `name`, or nullptr.
[[nodiscard]] const VersionTag* FindTag(std::span<const VersionTag> tags,
                                        std::string_view name);

/// The commits of one listing, read as they arrive.
class ReleaseLog {
 public:
  /// Reads the commits under `convention`, which must outlive the log.
  explicit ReleaseLog(std::optional<Links> links,
                      const Convention& convention = DefaultConvention());

  /// Takes the next chunk of `git log -z --format=<kLogFormat>`. Boundary
  /// commits (mark "-", with --boundary) are only noted.
  void Feed(std::string_view chunk);

  /// Takes the next chunk of `git log -z --name-only
  /// --format=<kPathLogFormat>`: the commits as `Feed` takes them, and for
  /// each path a commit changed, `take_path(commit number, path)`.
  template <typename TakePath>
  void FeedWithPaths(std::string_view chunk, TakePath&& take_path) {
    records_.Feed(chunk, [&](std::string_view token) {
      if (token.empty()) {
        record_next_ = true;
      } else if (record_next_) {
        record_next_ = false;
        first_path_ = true;
        TakeRecord(token);
      } else if (graph_.size() > 0) {
        // The first path comes after a line feed.
        if (first_path_ && token.front() == '\n') token.remove_prefix(1);
        first_path_ = false;
        if (!token.empty()) take_path(graph_.size() - 1, token);
      }
    });
  }

  /// Whether a commit has begun but not ended.
  [[nodiscard]] bool Pending() const { return records_.Pending(); }

  /// Takes one listed commit: its id, its committer date (YYYY-MM-DD), its
  /// parents' ids separated by spaces, and its message.
  void Take(std::string_view id, std::string_view date,
            std::string_view parents, std::string_view message);

  /// Settles, once all is listed, which release each commit belongs to;
  /// `tags` are the version tags as `ParseTagList` gives them. Those of
  /// `prereleases` (the pre-release tags, as `ParseTagList` gives them)
  /// that were listed and rank above every listed release make sections of
  /// their own, as releases do, for what is not released yet. With
  /// `members` (by listed number: a package's commits), only those commits
  /// have entries, call for a version and count as not conforming; the
  /// releases are still settled over the whole graph. Finish may be called
  /// again, with other tags and members.
  void Finish(std::span<const VersionTag> tags,
              std::span<const VersionTag> prereleases = {},
              const std::vector<bool>* members = nullptr);

  /// The tags among `tags` given to `Finish` whose commits were listed,
  /// lowest precedence first.
  [[nodiscard]] std::span<const VersionTag* const> releases() const {
    return {releases_.data(), stable_count_};
  }

  /// The pre-release tags that make sections, lowest precedence first.
  [[nodiscard]] std::span<const VersionTag* const> prereleases() const {
    return std::span<const VersionTag* const>(releases_).subspan(stable_count_);
  }

  /// How many commits were listed (boundary commits aside).
  [[nodiscard]] uint32_t size() const { return graph_.size(); }

  /// Whether the commit `id` (full, hexadecimal) was listed.
  [[nodiscard]] bool Lists(std::string_view id) const {
    return graph_.Find(id).has_value();
  }

  /// The number of the listed commit `id`, or no value.
  [[nodiscard]] std::optional<uint32_t> Number(std::string_view id) const {
    return graph_.Find(id);
  }

  /// The ids of the boundary commits listed.
  [[nodiscard]] const std::vector<std::string>& boundary() const {
    return boundary_;
  }

  /// Counts, for `non_conforming()`, the listed commits of `members` (all
  /// without) whose header is outside the general convention.
  void CountSkipped(const std::vector<bool>* members);

  /// How many listed commits have a header outside the general convention,
  /// and how many of those only for full-width punctuation.
  [[nodiscard]] size_t non_conforming() const { return non_conforming_; }
  [[nodiscard]] size_t full_width() const { return full_width_; }

  /// What the unreleased commits call for, those of pre-releases among them.
  [[nodiscard]] Bump UnreleasedBump() const { return bump_; }

  /// What the commits that no pre-release (of `prereleases()`) reaches call
  /// for.
  [[nodiscard]] Bump BumpAfterPreReleases() const { return new_bump_; }

  /// What to write.
  struct Layout {
    /// The heading of the unreleased commits' section, which is left out
    /// when none of them shows (or when absent).
    std::optional<std::string> unreleased;
    /// Only the releases above this version are written (all when absent).
    std::optional<Version> above;
    /// The release below the lowest one listed, for its comparison link.
    std::optional<std::string> floor;
  };

  /// Returns the sections: the unreleased one, then the releases, newest
  /// first, each with its heading (`ReleaseTitle`).
  [[nodiscard]] std::string Sections(const Layout& layout);

  /// Writes the same to `emit`, in pieces, without holding it whole.
  void WriteSections(const Layout& layout, const ChangelogSections::Emit& emit);

  /// Returns the unreleased commits' section alone, under `heading`.
  [[nodiscard]] std::string UnreleasedSection(std::string_view heading);

  /// Returns the section of the release or pre-release `tag` without its
  /// heading: its groups and entries, each group after a blank line but the
  /// first; empty when nothing shows. No value when `tag` has no section.
  [[nodiscard]] std::optional<std::string> SectionBody(std::string_view tag);

 private:
  [[nodiscard]] ChangelogSections::IdOf IdOf() const;
  void TakeRecord(std::string_view record);

  std::optional<Links> links_;
  const Convention& convention_;
  RecordSplitter records_;
  CommitGraph graph_;
  ChangelogSections sections_;
  // The reverts and the commits they name; what each commit calls for.
  std::vector<std::pair<uint32_t, std::string>> reverts_;
  std::vector<std::pair<uint32_t, Bump>> bumps_;
  std::vector<std::string> boundary_;
  std::vector<const VersionTag*> releases_;  // then the pre-releases
  size_t stable_count_ = 0;
  std::vector<std::string> release_dates_;  // by release, as written
  std::vector<uint32_t> dates_;  // by listed commit: YYYYMMDD as a number
  // By listed commit: 0 conforming, 1 not, 2 not for full-width punctuation.
  std::vector<uint8_t> skipped_;
  size_t non_conforming_ = 0;
  size_t full_width_ = 0;
  bool record_next_ = false;  // FeedWithPaths: a commit's record comes next
  bool first_path_ = false;
  Bump bump_ = Bump::kNone;
  Bump new_bump_ = Bump::kNone;
};

}  // namespace gitcmt

#endif  // RELEASE_RELEASE_H_
