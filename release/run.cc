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
#include "release/version_files.h"

namespace gitcmt {
namespace {

constexpr std::string_view kChangelogName = "CHANGELOG.md";
constexpr std::string_view kNothingToRelease = "没有需要发布的提交";
constexpr std::string_view kNotReleased = "，未发布新版本";
constexpr std::string_view kShallow =
    "仓库是浅克隆，历史不完整：请先运行 git fetch --unshallow --tags";

// Runs git with `args` and gives its output without the line feed at its
// end; a failure when git cannot run or fails.
std::optional<Failure> AskGit(const std::vector<std::string>& args,
                              std::string& output) {
  RunResult run = RunGit(args, 1000);
  if (run.failure) return run.failure;
  if (run.signal != 0 || run.status != 0) {
    std::string text = "git " + args.front() + " ";
    text += run.signal != 0 ? "被信号 " + std::to_string(run.signal) + " 终止"
                            : "以状态 " + std::to_string(run.status) + " 结束";
    if (std::string_view said = TrimSpace(run.output); !said.empty()) {
      text += ": " + std::string(said.substr(0, said.find('\n')));
    }
    return Failure{std::move(text)};
  }
  output = std::move(run.output);
  while (output.ends_with('\n')) output.pop_back();
  return std::nullopt;
}

// Whether git succeeds with `args`.
bool GitSays(const std::vector<std::string>& args) {
  RunResult run = RunGit(args, 1000);
  return !run.failure && run.signal == 0 && run.status == 0;
}

// The version tags of the repository: the releases' and the pre-releases'.
std::optional<Failure> ReadTags(std::vector<VersionTag>& tags,
                                std::vector<VersionTag>& prereleases) {
  GitStream git;
  std::optional<Failure> failure = git.Start(
      {"for-each-ref", "--format=" + std::string(kTagListFormat), "refs/tags"},
      {}, "git for-each-ref");
  std::string output;
  if (!failure) {
    failure = ReadToEnd(git, "git for-each-ref",
                        [&output](std::string_view chunk) { output += chunk; });
  }
  if (failure) return failure;
  tags = ParseTagList(output);
  prereleases = ParseTagList(output, true);
  return std::nullopt;
}

// The links of origin's address, or of the only remote's.
std::optional<Links> ReadLinks() {
  std::string output;
  if (AskGit({"config", "--get-regexp", "^remote\\..*\\.url$"}, output)) {
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> remotes;
  ForEachLine(output, [&remotes](std::string_view line, size_t) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return;
    remotes.emplace_back(line.substr(0, space), line.substr(space + 1));
  });
  for (const auto& [key, url] : remotes) {
    if (key == "remote.origin.url") return LinksFor(url);
  }
  if (remotes.size() == 1) return LinksFor(remotes.front().second);
  return std::nullopt;
}

// Lists HEAD's commits that none of `excluded` (commit ids) reaches into
// `log`, with the boundary commits when `boundary`.
std::optional<Failure> ListCommits(const std::vector<std::string>& excluded,
                                   bool boundary, ReleaseLog& log) {
  std::vector<std::string> args = {"log", "-z", "--no-show-signature",
                                   "--no-color",
                                   "--format=" + std::string(kLogFormat)};
  if (boundary) args.emplace_back("--boundary");
  std::string input;
  if (!excluded.empty()) {
    args.emplace_back("--stdin");
    for (const std::string& id : excluded) input += "^" + id + "\n";
  }
  args.emplace_back("HEAD");
  args.emplace_back("--");
  GitStream git;
  std::optional<Failure> failure = git.Start(args, input, "git log");
  if (failure) return failure;
  failure = ReadToEnd(git, "git log",
                      [&log](std::string_view chunk) { log.Feed(chunk); });
  if (!failure && log.Pending())
    failure = Failure{"git log 的输出在提交中间结束"};
  return failure;
}

void TellNonConforming(const ReleaseLog& log, std::ostream& err) {
  if (log.non_conforming() == 0) return;
  std::string text =
      "略过 " + std::to_string(log.non_conforming()) + " 个不符合约定的提交";
  if (log.full_width() > 0) {
    text += "，其中 " + std::to_string(log.full_width()) + " 个用了全角标点";
  }
  WriteLine(err, std::move(text));
}

// Whether `log` reached the boundary of a shallow clone, where git lists
// commits as if they had no parents: then what it holds is not the history,
// and the mode stops, saying so, before it writes anything.
bool CutShort(const ReleaseLog& log, std::ostream& err) {
  for (const std::string& id : ShallowCommits()) {
    if (log.Lists(id)) {
      WriteLine(err, std::string(kShallow));
      return true;
    }
  }
  return false;
}

int CannotRead(const Failure& failure, std::ostream& err) {
  WriteLine(err, failure.text + "，无法读取提交历史");
  return 2;
}

// The highest release of the history: the highest of `known` (releases of
// it) or of the tags above it that HEAD reaches.
const VersionTag* HighestRelease(std::span<const VersionTag> tags,
                                 const VersionTag* known) {
  std::vector<std::string> candidates;
  for (const VersionTag& tag : tags) {
    if (known == nullptr ||
        ComparePrecedence(tag.version, known->version) > 0) {
      candidates.push_back("refs/tags/" + tag.name);
    }
  }
  if (candidates.empty()) return known;
  std::vector<std::string> args = {"for-each-ref", "--merged=HEAD",
                                   "--format=%(refname:strip=2)"};
  args.insert(args.end(), candidates.begin(), candidates.end());
  std::string output;
  if (AskGit(args, output)) return known;
  const VersionTag* highest = known;
  ForEachLine(output, [&](std::string_view name, size_t) {
    const VersionTag* tag = FindTag(tags, name);
    if (tag != nullptr &&
        (highest == nullptr ||
         ComparePrecedence(tag->version, highest->version) > 0)) {
      highest = tag;
    }
  });
  return highest;
}

const VersionTag* Higher(const VersionTag* a, const VersionTag* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return ComparePrecedence(b->version, a->version) > 0 ? b : a;
}

// The release the next version follows: the highest of `known` (a release
// of the history), the releases `log` listed, and the tags above them that
// HEAD reaches.
const VersionTag* PreviousRelease(std::span<const VersionTag> tags,
                                  const VersionTag* known,
                                  const ReleaseLog& log) {
  for (const VersionTag* tag : log.releases()) known = Higher(known, tag);
  return HighestRelease(tags, known);
}

// The pre-releases of `prereleases` that rank above `release` (all of them
// without one).
std::vector<VersionTag> Above(const std::vector<VersionTag>& prereleases,
                              const VersionTag* release) {
  std::vector<VersionTag> above;
  for (const VersionTag& tag : prereleases) {
    if (release == nullptr ||
        ComparePrecedence(tag.version, release->version) > 0) {
      above.push_back(tag);
    }
  }
  return above;
}

// The version the next one is counted from: `previous`'s, or 0.0.0 with the
// prefix "v" before the first release.
Version BaseVersion(const VersionTag* previous) {
  if (previous != nullptr) return previous->version;
  return Version{.prefix = "v", .prerelease = {}, .build = {}};
}

// The next version after `previous` for what `log` holds unreleased; with
// `pre`, its next pre-release `PRE.N`, N one above the highest of the
// repository's `prereleases` of that version. No value when nothing calls
// for one: no unreleased change, or, for a pre-release, none since the
// last pre-release of that version that the log holds.
std::optional<Version> NextRelease(const ReleaseLog& log,
                                   const VersionTag* previous,
                                   std::optional<std::string_view> pre,
                                   std::span<const VersionTag> prereleases) {
  if (log.UnreleasedBump() == Bump::kNone) return std::nullopt;
  const Version next = NextVersion(BaseVersion(previous), log.UnreleasedBump());
  if (!pre) return next;
  for (const VersionTag* tag : log.prereleases()) {
    const Version& v = tag->version;
    if (v.major == next.major && v.minor == next.minor &&
        v.patch == next.patch && log.BumpAfterPreReleases() == Bump::kNone) {
      return std::nullopt;
    }
  }
  uint64_t highest = 0;
  for (const VersionTag& tag : prereleases) {
    highest = std::max(highest,
                       PreReleaseNumber(next, *pre, tag.version).value_or(0));
  }
  return WithPreRelease(next, *pre, highest + 1);
}

// What a changelog file needs: the listing of what its newest release does
// not reach, and where the kept part of the file starts.
struct FileState {
  // Where the file is written: its path, or, when that is a symbolic link,
  // the file the link leads to, so that the link stays a link.
  std::string target;
  std::optional<std::string> old;
  unsigned mode = 0644;
  const VersionTag* newest = nullptr;  // the newest release the file names
  std::optional<size_t> kept_from;
};

// What a file that is not a regular one is, by its mode.
std::string_view FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "目录";
  if (S_ISFIFO(mode)) return "命名管道";
  if (S_ISSOCK(mode)) return "套接字";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "设备文件";
  return "特殊文件";
}

std::optional<Failure> ReadChangelogFile(const std::string& path,
                                         std::span<const VersionTag> tags,
                                         FileState& state) {  // NOLINT
  state.target = path;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      return Failure{Quote(path) +
                     ": 是悬空的符号链接，或无法解析: " + std::strerror(errno)};
    }
    state.target = real;
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc)
  }
  if (stat(state.target.c_str(), &info) == 0) {
    // Only a regular file is read: a FIFO would hold the tool up, and
    // nothing else can be replaced by the new text.
    if (!S_ISREG(info.st_mode)) {
      return Failure{Quote(path) + ": 不是普通文件，而是" +
                     std::string(FileKind(info.st_mode))};
    }
    state.old = ReadFile(state.target);
    if (!state.old) return Failure{"open: " + Quote(path) + ": 无法读取"};
    state.mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Failure{"stat: " + Quote(path) + ": " + std::strerror(errno)};
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    state.mode = 0666 & ~mask;
    return std::nullopt;
  }
  for (const ReleaseHeading& heading : FindReleaseHeadings(*state.old)) {
    const VersionTag* tag = FindTag(tags, heading.tag);
    if (tag == nullptr) continue;
    if (!GitSays({"merge-base", "--is-ancestor", tag->commit, "HEAD"}))
      continue;
    state.newest = tag;
    state.kept_from = heading.offset;
    break;
  }
  return std::nullopt;
}

// The listing for a changelog file: what the newest release it names does
// not reach.
std::optional<Failure> ListForFile(const FileState& state, ReleaseLog& log) {
  std::vector<std::string> excluded;
  if (state.newest != nullptr) excluded.push_back(state.newest->commit);
  return ListCommits(excluded, false, log);
}

ReleaseLog::Layout FileLayout(const FileState& state) {
  ReleaseLog::Layout layout{
      .unreleased = UnreleasedHeading(), .above = {}, .floor = {}};
  if (state.newest != nullptr) {
    layout.above = state.newest->version;
    layout.floor = state.newest->name;
  }
  return layout;
}

std::optional<Failure> WriteFileIfChanged(const FileState& state,
                                          const std::string& text) {
  if (state.old && *state.old == text) return std::nullopt;
  return ReplaceFile(state.target, text, SystemRandom, state.mode);
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

// A file beside CHANGELOG.md that -bump writes the new version into.
struct VersionFile {
  VersionFileKind kind;
  std::string path;
  // Its name in what -bump tells: relative to the top.
  std::string shown;
  std::string old;
  unsigned mode = 0644;
  VersionSpots spots;
};

// The path of `name` at the top `top` of the work tree.
std::string AtTop(const std::string& top, std::string_view name) {
  std::string path = top;
  path += '/';
  path += name;
  return path;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The names among the version files that git tracks at the top `top`.
std::optional<Failure> TrackedVersionFiles(const std::string& top,
                                           std::vector<std::string>& tracked) {
  std::vector<std::string> args = {"ls-files", "--full-name", "--"};
  for (VersionFileKind kind : kVersionFileKinds) {
    args.push_back(AtTop(top, FileName(kind)));
  }
  std::string output;
  if (auto failure = AskGit(args, output)) return failure;
  ForEachLine(output, [&tracked](std::string_view line, size_t) {
    tracked.emplace_back(line);
  });
  return std::nullopt;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names -bump's commit may take: CHANGELOG.md, the version files that
// are there, and the lock files that git tracks (an untracked one is left
// alone: many projects keep it out).
std::vector<std::string> CheckedNames(const std::string& top,
                                      const std::vector<std::string>& tracked) {
  std::vector<std::string> names = {std::string(kChangelogName)};
  for (VersionFileKind kind : kVersionFileKinds) {
    const std::string name(FileName(kind));
    if (IsLockFile(kind) ? Contains(tracked, name) : Exists(AtTop(top, name))) {
      names.push_back(name);
    }
  }
  return names;
}

// The first of `names` that `git status --porcelain` lists, or none.
std::optional<std::string> FirstChanged(const std::vector<std::string>& names,
                                        std::string_view status) {
  std::vector<std::string> listed;
  ForEachLine(status, [&listed](std::string_view line, size_t) {
    if (line.size() <= 3) return;
    std::string_view path = line.substr(3);
    if (const size_t arrow = path.find(" -> ");
        arrow != std::string_view::npos) {
      path.remove_prefix(arrow + 4);
    }
    if (path.size() >= 2 && path.front() == '"') {
      path = path.substr(1, path.size() - 2);
    }
    listed.emplace_back(path);
  });
  for (const std::string& name : names) {
    if (Contains(listed, name)) return name;
  }
  if (!listed.empty()) return names.front();
  return std::nullopt;
}

// Reads the version file `name` (relative to `top`) of `kind` into `file`,
// with its mode and where its version stands (`crate`: the crate whose
// entry of a Cargo.lock holds it); leaves `file` empty when there is no
// such file. A failure names the file by `name`.
std::optional<Failure> ReadVersionFile(const std::string& top,
                                       VersionFileKind kind,
                                       const std::string& name,
                                       std::string_view crate,
                                       std::optional<VersionFile>& file) {
  const std::string path = AtTop(top, name);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  std::optional<std::string> text = ReadFile(path);
  if (!text) return Failure{"open: " + Quote(path) + ": 无法读取"};
  VersionSpotsOrFailure read = FindVersionSpots(kind, *text, crate);
  if (Failure* failure = std::get_if<Failure>(&read)) {
    // The diagnostic names the file by its kind; here, by its path.
    const std::string_view kind_name = FileName(kind);
    if (failure->text.starts_with(kind_name)) {
      failure->text.replace(0, kind_name.size(), name);
    }
    return *failure;
  }
  file = VersionFile{.kind = kind,
                     .path = path,
                     .shown = name,
                     .old = std::move(*text),
                     .mode = info.st_mode & 07777,
                     .spots = std::get<VersionSpots>(std::move(read))};
  return std::nullopt;
}

// Reads the tracked version files at the top `top` and where their versions
// stand; a lock file only along with the file it locks, when that holds a
// version. A file that does not parse is a failure.
std::optional<Failure> ReadVersionFiles(const std::string& top,
                                        const std::vector<std::string>& tracked,
                                        std::vector<VersionFile>& files) {
  std::string crate;
  bool locked = false;  // whether the file a lock file follows has a version
  for (VersionFileKind kind : kVersionFileKinds) {
    const std::string name(FileName(kind));
    if (!IsLockFile(kind)) locked = false;
    if (!Contains(tracked, name) || (IsLockFile(kind) && !locked)) continue;
    std::optional<VersionFile> read;
    if (auto failure = ReadVersionFile(top, kind, name, crate, read)) {
      return failure;
    }
    if (!read) {
      return Failure{"open: " + Quote(AtTop(top, name)) + ": 无法读取"};
    }
    VersionFile& file = *read;
    if (!IsLockFile(kind)) {
      locked = file.spots.state == VersionSpots::State::kFound;
      crate = file.spots.crate;
    }
    files.push_back(std::move(file));
  }
  return std::nullopt;
}

// The package files of `workspace`'s released packages that share the
// repository's version, relative to the top.
std::vector<std::pair<VersionFileKind, std::string>> PackageFiles(
    const Workspace& workspace) {
  std::vector<std::pair<VersionFileKind, std::string>> files;
  if (workspace.independent()) return files;
  for (const Package& package : workspace.packages()) {
    if (!package.released || package.kind == PackageKind::kNone) continue;
    files.emplace_back(
        package.kind == PackageKind::kCargo ? VersionFileKind::kCargoToml
                                            : VersionFileKind::kPackageJson,
        package.path + "/" + std::string(ManifestName(package.kind)));
  }
  return files;
}

// Reads the package files `package_files` (see `PackageFiles`) that are
// there, after the top's own in `files`.
std::optional<Failure> ReadPackageFiles(
    const std::string& top,
    const std::vector<std::pair<VersionFileKind, std::string>>& package_files,
    std::vector<VersionFile>& files) {
  for (const auto& [kind, name] : package_files) {
    std::optional<VersionFile> file;
    if (auto failure = ReadVersionFile(top, kind, name, {}, file)) {
      return failure;
    }
    if (file) files.push_back(std::move(*file));
  }
  return std::nullopt;
}

// Names, on `err`, each of `files` that holds no version to write.
void TellUnwritten(const std::vector<VersionFile>& files, std::ostream& err) {
  for (const VersionFile& file : files) {
    const std::string& name = file.shown;
    switch (file.spots.state) {
      case VersionSpots::State::kFound:
        break;
      case VersionSpots::State::kMissing:
        WriteLine(err, name + " 中没有版本号，未写入新版本");
        break;
      case VersionSpots::State::kElsewhere:
        WriteLine(err, name + " 的版本号取自别处，未写入新版本");
        break;
    }
  }
}

}  // namespace

int WriteChangelog(std::string_view path, const Convention& convention,
                   std::ostream& out, std::ostream& err) {
  // The tags are read first, not beside the listing: a git reading the
  // tagged objects maps much of the pack, and two such gits at once would
  // double what the listing costs in memory.
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases)) {
    return CannotRead(*failure, err);
  }
  ReleaseLog log(ReadLinks(), convention);
  if (path == "-") {
    if (auto failure = ListCommits({}, false, log)) {
      return CannotRead(*failure, err);
    }
    if (CutShort(log, err)) return 2;
    log.Finish(tags, prereleases);
    TellNonConforming(log, err);
    log.WriteSections(
        {.unreleased = UnreleasedHeading(), .above = {}, .floor = {}},
        [&out](std::string_view piece) {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
    out.flush();
    if (!out) {
      WriteLine(err, "write: 标准输出: 写入失败");
      return 2;
    }
    return 0;
  }
  const std::string file(path);
  FileState state;
  if (auto failure = ReadChangelogFile(file, tags, state)) {
    WriteLine(err, failure->text);
    return 2;
  }
  if (auto failure = ListForFile(state, log)) return CannotRead(*failure, err);
  if (CutShort(log, err)) return 2;
  const std::vector<VersionTag> shown = Above(prereleases, state.newest);
  log.Finish(tags, shown);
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
  std::vector<std::string> status_args = {"status", "--porcelain",
                                          "--untracked-files=all", "--"};
  for (const std::string& name : names) status_args.push_back(AtTop(top, name));
  std::string status;
  if (auto failure = AskGit(status_args, status)) {
    return CannotRead(*failure, err);
  }
  if (std::optional<std::string> changed = FirstChanged(names, status)) {
    WriteLine(err, *changed + " 有未提交的修改" + std::string(kNotReleased));
    return 1;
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
  std::vector<std::string> paths = {state.target};
  std::vector<const VersionFile*> written;
  for (const VersionFile& file : files) {
    if (file.spots.state != VersionSpots::State::kFound) continue;
    paths.push_back(file.path);
    written.push_back(&file);
  }
  // Puts CHANGELOG.md and the version files back as they were, in the work
  // tree and the index.
  auto restore = [&](size_t replaced) {
    std::vector<std::string> reset = {"reset", "-q", "--"};
    reset.insert(reset.end(), paths.begin(), paths.end());
    (void)GitSays(reset);
    if (state.old) {
      (void)ReplaceFile(state.target, *state.old, SystemRandom, state.mode);
    } else {
      RemoveFile(state.target);
    }
    for (size_t i = 0; i < replaced && i < written.size(); ++i) {
      (void)ReplaceFile(written[i]->path, written[i]->old, SystemRandom,
                        written[i]->mode);
    }
  };
  if (auto failure =
          ReplaceFile(state.target, text, SystemRandom, state.mode)) {
    WriteLine(err, failure->text);
    return 2;
  }
  for (size_t i = 0; i < written.size(); ++i) {
    const VersionFile& file = *written[i];
    if (auto failure = ReplaceFile(
            file.path, WriteVersion(file.old, file.spots.spots, version),
            SystemRandom, file.mode)) {
      restore(i);
      WriteLine(err, failure->text);
      return 2;
    }
  }
  std::vector<std::string> add = {"add", "--"};
  add.insert(add.end(), paths.begin(), paths.end());
  if (!GitSays(add)) {
    restore(written.size());
    WriteLine(err, "git add " + std::string(kChangelogName) + " 失败" +
                       std::string(kNotReleased));
    return 1;
  }
  // Passes every team's check: see IsSkippedHeader.
  const Commit release{.Type = *DefaultConvention().FindType("chore"),
                       .Scope = "release",
                       .Subject = name,
                       .Body = std::nullopt,
                       .BreakingChange = std::nullopt,
                       .Closes = std::nullopt};
  std::vector<std::string> only = {"--"};
  only.insert(only.end(), paths.begin(), paths.end());
  GitResult result = GitCommit(GenerateCommit(release), false, sign, out,
                               GitPassThrough{.args = only});
  if (result.failure) WriteLine(out, result.failure->text);
  if (result.failure || result.refused) {
    restore(written.size());
    if (result.end_signal != 0) {
      EndBySignal(result.end_signal);
      return 128 + result.end_signal;
    }
    return 1;
  }

  // The tag's message is the release's section, its headings kept.
  TempFile message;
  std::optional<Failure> failure =
      message.Create(TempDirectory(), SystemRandom);
  if (!failure) failure = message.Write(log.UnreleasedSection(heading));
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  std::vector<std::string> args = {"tag", "-a"};
  if (sign) args.emplace_back("-s");
  args.insert(args.end(), {"--cleanup=verbatim", "-F", message.path(), name});
  RunResult tagged = RunGit(args, 1000);
  message.Remove();
  if (!tagged.output.empty())
    WriteLine(out, std::string(TrimSpace(tagged.output)));
  if (tagged.failure) {
    WriteLine(out, tagged.failure->text);
    return 1;
  }
  return tagged.signal == 0 && tagged.status == 0 ? 0 : 1;
}

int WriteNotes(std::string_view tag, const Convention& convention,
               std::ostream& out, std::ostream& err) {
  std::vector<VersionTag> tags;
  std::vector<VersionTag> prereleases;
  if (auto failure = ReadTags(tags, prereleases)) {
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
  if (auto failure = ListCommits(excluded, false, log)) {
    return CannotRead(*failure, err);
  }
  if (CutShort(log, err)) return 2;
  // HEAD reaches the tag when the listing holds its commit (or, rarely, when
  // the release below reaches that commit too: then it has nothing to show).
  if (!log.Lists(target->commit) && !reached(*target)) return not_a_tag();
  log.Finish(std::span<const VersionTag>(tags).first(stable_end), shown);
  const std::string body = log.SectionBody(target->name).value_or("");
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  out.flush();
  if (!out) {
    WriteLine(err, "write: 标准输出: 写入失败");
    return 2;
  }
  return 0;
}

}  // namespace gitcmt
