// SPDX-License-Identifier: MIT
// The steps the release modes (run.h, packages.h) share: asking git, reading
// the tags and the remote, listing the commits, settling the previous and the
// next release, and reading and replacing the files a release writes.
#ifndef RELEASE_STEPS_H_
#define RELEASE_STEPS_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"
#include "release/links.h"
#include "release/release.h"
#include "release/version.h"
#include "release/version_files.h"
#include "workspace/workspace.h"

namespace gitcmt {

inline constexpr std::string_view kChangelogName = "CHANGELOG.md";
inline constexpr std::string_view kNothingToRelease = "没有需要发布的提交";
inline constexpr std::string_view kNotReleased = "，未发布新版本";
inline constexpr std::string_view kShallow =
    "仓库是浅克隆，历史不完整：请先运行 git fetch --unshallow --tags";

/// Runs git with `args` and gives its output without the line feed at its
/// end; a failure when git cannot run or fails.
[[nodiscard]] std::optional<Failure> AskGit(
    const std::vector<std::string>& args, std::string& output);

/// Whether git succeeds with `args`.
[[nodiscard]] bool GitSays(const std::vector<std::string>& args);

/// The `git for-each-ref` listing of the tags (kTagListFormat).
[[nodiscard]] std::optional<Failure> ReadTagListing(std::string& output);

/// What a release mode releases: the repository's one version, or, in an
/// independent workspace, one package.
struct Releasing {
  const Workspace* workspace = nullptr;
  const Package* package = nullptr;  ///< one of `workspace`'s; or none
};

/// The version tags of the repository: the releases' and the pre-releases';
/// those of `releasing`'s package alone; those of every package of an
/// independent workspace when none is named.
[[nodiscard]] std::optional<Failure> ReadTags(
    std::vector<VersionTag>& tags, std::vector<VersionTag>& prereleases,
    const Releasing& releasing = {});

/// The links of origin's address, or of the only remote's.
[[nodiscard]] std::optional<Links> ReadLinks();

/// The pathspecs of the files that belong to `package`: its directory, less
/// the directories of the packages inside it.
[[nodiscard]] std::vector<std::string> PackagePathspecs(
    const Package& package, const Workspace& workspace);

/// Lists HEAD's commits that none of `excluded` (commit ids) reaches into
/// `log`, with the boundary commits when `boundary`. With `members`, marks
/// there (by listed number) the commits of `releasing`'s package, those that
/// change a file of it; all of them without a package.
[[nodiscard]] std::optional<Failure> ListCommits(
    const std::vector<std::string>& excluded, bool boundary, ReleaseLog& log,
    const Releasing& releasing = {}, std::vector<bool>* members = nullptr);

/// Lists all of HEAD's commits into `log` with the paths each changed (one
/// `git log --name-only`), and marks in `members[i]` (by listed number) the
/// commits that change a file of the workspace's package i.
[[nodiscard]] std::optional<Failure> ListWithPaths(
    const Workspace& workspace, ReleaseLog& log,
    std::vector<std::vector<bool>>& members);

/// Writes "略过 N 个不符合约定的提交" (and how many for full-width
/// punctuation) when `log` skipped any.
void TellNonConforming(const ReleaseLog& log, std::ostream& err);

/// Whether `log` reached the boundary of a shallow clone, where git lists
/// commits as if they had no parents: then what it holds is not the history,
/// and the mode stops, saying so, before it writes anything.
[[nodiscard]] bool CutShort(const ReleaseLog& log, std::ostream& err);

/// Tells that the history could not be read; returns 2.
int CannotRead(const Failure& failure, std::ostream& err);

/// The higher of two releases, either of which may be absent.
[[nodiscard]] const VersionTag* Higher(const VersionTag* a,
                                       const VersionTag* b);

/// The release the next version follows: the highest of `known` (a release
/// of the history), the releases `log` listed, and the tags above them that
/// HEAD reaches.
[[nodiscard]] const VersionTag* PreviousRelease(
    std::span<const VersionTag> tags, const VersionTag* known,
    const ReleaseLog& log);

/// The pre-releases of `prereleases` that rank above `release` (all of them
/// without one).
[[nodiscard]] std::vector<VersionTag> Above(
    const std::vector<VersionTag>& prereleases, const VersionTag* release);

/// The next version after `previous` for what `log` holds unreleased; with
/// `pre`, its next pre-release `PRE.N`, N one above the highest of the
/// repository's `prereleases` of that version. No value when nothing calls
/// for one. `first_prefix` is the tag prefix of a first release.
[[nodiscard]] std::optional<Version> NextRelease(
    const ReleaseLog& log, const VersionTag* previous,
    std::optional<std::string_view> pre,
    std::span<const VersionTag> prereleases,
    std::string_view first_prefix = "v");

/// What a changelog file needs: the listing of what its newest release does
/// not reach, and where the kept part of the file starts.
struct FileState {
  /// Where the file is written: its path, or, when that is a symbolic link,
  /// the file the link leads to, so that the link stays a link.
  std::string target;
  std::optional<std::string> old;
  unsigned mode = 0644;
  const VersionTag* newest = nullptr;  ///< the newest release the file names
  std::optional<size_t> kept_from;
};

/// Whether HEAD reaches a tag's commit.
using Reaches = std::function<bool(const VersionTag& tag)>;

/// Reads the changelog file `path` (none there is an empty state) and finds
/// its newest heading whose tag, one of `tags`, HEAD reaches (by `reaches`,
/// else by asking git).
[[nodiscard]] std::optional<Failure> ReadChangelogFile(
    const std::string& path, std::span<const VersionTag> tags, FileState& state,
    const Reaches& reaches = nullptr);

/// The listing for a changelog file: what the newest release it names does
/// not reach.
[[nodiscard]] std::optional<Failure> ListForFile(
    const FileState& state, ReleaseLog& log, const Releasing& releasing = {},
    std::vector<bool>* members = nullptr);

/// The unreleased heading, and only the releases above the file's newest.
[[nodiscard]] ReleaseLog::Layout FileLayout(const FileState& state);

/// Replaces the file of `state` with `text` unless it holds that already.
[[nodiscard]] std::optional<Failure> WriteFileIfChanged(
    const FileState& state, const std::string& text);

/// Today's date, YYYY-MM-DD, in local time.
[[nodiscard]] std::string Today();

/// A file that -bump writes the new version into.
struct VersionFile {
  VersionFileKind kind;
  std::string path;
  /// Its name in what -bump tells: relative to the top.
  std::string shown;
  std::string old;
  unsigned mode = 0644;
  VersionSpots spots;
};

/// The path of `name` at the top `top` of the work tree.
[[nodiscard]] std::string AtTop(const std::string& top, std::string_view name);

/// Whether there is a file at `path`.
[[nodiscard]] bool Exists(const std::string& path);

/// The names among the version files that git tracks at the top `top`.
[[nodiscard]] std::optional<Failure> TrackedVersionFiles(
    const std::string& top, std::vector<std::string>& tracked);

/// The names -bump's commit may take: CHANGELOG.md, the version files that
/// are there, and the lock files that git tracks.
[[nodiscard]] std::vector<std::string> CheckedNames(
    const std::string& top, const std::vector<std::string>& tracked);

/// The first of `names` that `git status --porcelain` lists, or none.
[[nodiscard]] std::optional<std::string> FirstChanged(
    const std::vector<std::string>& names, std::string_view status);

/// Reads the version file `name` (relative to `top`) of `kind` into `file`,
/// with its mode and where its version stands (`crate`: the crate whose
/// entry of a Cargo.lock holds it); leaves `file` empty when there is no
/// such file. A failure names the file by `name`.
[[nodiscard]] std::optional<Failure> ReadVersionFile(
    const std::string& top, VersionFileKind kind, const std::string& name,
    std::string_view crate, std::optional<VersionFile>& file);

/// Reads the tracked version files at the top `top` and where their versions
/// stand; a lock file only along with the file it locks, when that holds a
/// version. A file that does not parse is a failure.
[[nodiscard]] std::optional<Failure> ReadVersionFiles(
    const std::string& top, const std::vector<std::string>& tracked,
    std::vector<VersionFile>& files);

/// The kind of `package`'s package file and its path relative to the top;
/// no value for a package without one.
[[nodiscard]] std::optional<std::pair<VersionFileKind, std::string>>
PackageFile(const Package& package);

/// The package files of `workspace`'s released packages that share the
/// repository's version, relative to the top.
[[nodiscard]] std::vector<std::pair<VersionFileKind, std::string>> PackageFiles(
    const Workspace& workspace);

/// Reads the package files `package_files` (see `PackageFiles`) that are
/// there, after the top's own in `files`.
[[nodiscard]] std::optional<Failure> ReadPackageFiles(
    const std::string& top,
    const std::vector<std::pair<VersionFileKind, std::string>>& package_files,
    std::vector<VersionFile>& files);

/// Names, on `err`, each of `files` that holds no version to write.
void TellUnwritten(const std::vector<VersionFile>& files, std::ostream& err);

/// Whether `git status` shows changes to any of `names` (relative to
/// `top`): then tells the first on `err` and returns 1; 2 when git fails;
/// 0 when all are committed.
[[nodiscard]] int RefuseUncommitted(const std::string& top,
                                    const std::vector<std::string>& names,
                                    std::ostream& err);

/// The files a release writes, as they were, to put back when it fails.
class ReleaseFiles {
 public:
  /// Takes the file of `state` (its old text, or none) and `text`, its new.
  void Add(const FileState& state, std::string text);
  /// Takes a version file and the version to write into it.
  void Add(const VersionFile& file, std::string_view version);
  /// The paths written, for git add and the commit.
  [[nodiscard]] const std::vector<std::string>& paths() const { return paths_; }
  /// Writes them all; on a failure puts back what it wrote and fails.
  [[nodiscard]] std::optional<Failure> Write();
  /// Puts every file back as it was, in the work tree and the index.
  void Restore();

 private:
  struct Entry {
    std::string path;
    std::optional<std::string> old;  // none: there was no file
    unsigned mode;
    std::string text;
  };
  void Restore(size_t written);
  std::vector<Entry> entries_;
  std::vector<std::string> paths_;
};

/// Commits the files of `files` alone, as "chore(release): SUBJECT" with
/// `body` (signed when `sign`), git's output going to `out`; adds them
/// first. On any failure (told on `out`/`err`) puts them back and returns
/// the mode's status: 1, or 128 + the signal that ended git, after ending
/// the tool by it. No value when committed.
[[nodiscard]] std::optional<int> CommitRelease(ReleaseFiles& files,
                                               std::string_view subject,
                                               std::optional<std::string> body,
                                               bool sign, std::ostream& out,
                                               std::ostream& err);

/// Makes the annotated tag `name` (signed when `sign`) on HEAD with the
/// message `message`; git's words go to `out`. Returns the mode's status.
[[nodiscard]] int MakeTag(const std::string& name, const std::string& message,
                          bool sign, std::ostream& out, std::ostream& err);

/// Writes `text` to `out`; 2 and a line on `err` when that fails.
[[nodiscard]] int WriteOut(std::string_view text, std::ostream& out,
                           std::ostream& err);

}  // namespace gitcmt

#endif  // RELEASE_STEPS_H_
