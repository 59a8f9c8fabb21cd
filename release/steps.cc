// SPDX-License-Identifier: MIT
#include "release/steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

std::optional<Failure> ReadTagListing(std::string& output) {
  GitStream git;
  std::optional<Failure> failure = git.Start(
      {"for-each-ref", "--format=" + std::string(kTagListFormat), "refs/tags"},
      {}, "git for-each-ref");
  if (!failure) {
    failure = ReadToEnd(git, "git for-each-ref",
                        [&output](std::string_view chunk) { output += chunk; });
  }
  return failure;
}

std::optional<Failure> ReadTags(std::vector<VersionTag>& tags,
                                std::vector<VersionTag>& prereleases,
                                const Releasing& releasing) {
  std::string output;
  if (auto failure = ReadTagListing(output)) return failure;
  if (releasing.package != nullptr) {
    tags = ParseTagList(output, false, releasing.package->tag_prefix);
    prereleases = ParseTagList(output, true, releasing.package->tag_prefix);
  } else if (releasing.workspace != nullptr &&
             releasing.workspace->independent()) {
    // Every package's, for what a name close to one of them may have meant.
    for (const Package& package : releasing.workspace->packages()) {
      for (bool pre : {false, true}) {
        std::vector<VersionTag>& into = pre ? prereleases : tags;
        for (VersionTag& tag : ParseTagList(output, pre, package.tag_prefix)) {
          into.push_back(std::move(tag));
        }
      }
    }
  } else {
    tags = ParseTagList(output);
    prereleases = ParseTagList(output, true);
  }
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
namespace {

// Arguments and standard input that leave out what `excluded` reaches.
void Exclude(const std::vector<std::string>& excluded,
             std::vector<std::string>& args, std::string& input) {
  if (excluded.empty()) return;
  args.emplace_back("--stdin");
  for (const std::string& id : excluded) input += "^" + id + "\n";
}

// The ids, one a line, of HEAD's commits that none of `excluded` reaches
// and that change a file of `package`: the whole history of its paths, as
// `git log --full-history` gives it (git's simplification could hide a side
// branch that changed them).
std::optional<Failure> ListTouching(const Package& package,
                                    const Workspace& workspace,
                                    const std::vector<std::string>& excluded,
                                    std::string& ids) {
  std::vector<std::string> args = {
      "log",         "--no-show-signature", "--no-color",
      "--format=%H", "--full-history",      "--no-merges"};
  std::string input;
  Exclude(excluded, args, input);
  args.emplace_back("HEAD");
  args.emplace_back("--");
  for (std::string& spec : PackagePathspecs(package, workspace)) {
    args.push_back(std::move(spec));
  }
  GitStream git;
  std::optional<Failure> failure = git.Start(args, input, "git log");
  if (failure) return failure;
  return ReadToEnd(git, "git log",
                   [&ids](std::string_view chunk) { ids += chunk; });
}

}  // namespace

std::vector<std::string> PackagePathspecs(const Package& package,
                                          const Workspace& workspace) {
  std::vector<std::string> specs = {":(top,literal)" + package.path};
  const std::string under = package.path + "/";
  for (const Package& other : workspace.packages()) {
    if (other.path.starts_with(under)) {
      specs.push_back(":(top,literal,exclude)" + other.path);
    }
  }
  return specs;
}

std::optional<Failure> ListCommits(const std::vector<std::string>& excluded,
                                   bool boundary, ReleaseLog& log,
                                   const Releasing& releasing,
                                   std::vector<bool>* members) {
  std::vector<std::string> args = {"log", "-z", "--no-show-signature",
                                   "--no-color",
                                   "--format=" + std::string(kLogFormat)};
  if (boundary) args.emplace_back("--boundary");
  std::string input;
  Exclude(excluded, args, input);
  args.emplace_back("HEAD");
  args.emplace_back("--");
  // A package's commits come from git's own path filter, run beside the
  // listing: far cheaper than listing every commit's paths.
  std::string touching;
  std::optional<Failure> touching_failure;
  std::thread beside;
  if (releasing.package != nullptr && members != nullptr) {
    beside = std::thread([&] {
      touching_failure = ListTouching(*releasing.package, *releasing.workspace,
                                      excluded, touching);
    });
  }
  std::optional<Failure> failure;
  {
    GitStream git;
    failure = git.Start(args, input, "git log");
    if (!failure) {
      failure = ReadToEnd(git, "git log",
                          [&log](std::string_view chunk) { log.Feed(chunk); });
    }
  }
  if (beside.joinable()) beside.join();
  if (!failure && log.Pending())
    failure = Failure{"git log 的输出在提交中间结束"};
  if (!failure) failure = touching_failure;
  if (failure || members == nullptr) return failure;
  members->assign(log.size(), releasing.package == nullptr);
  ForEachLine(touching, [&](std::string_view id, size_t) {
    if (std::optional<uint32_t> number = log.Number(id)) {
      (*members)[*number] = true;
    }
  });
  return std::nullopt;
}

std::optional<Failure> ListWithPaths(const Workspace& workspace,
                                     ReleaseLog& log,
                                     std::vector<std::vector<bool>>& members) {
  const std::vector<std::string> args = {
      "log",
      "-z",
      "--no-show-signature",
      "--no-color",
      "--name-only",
      "--no-renames",
      "--root",
      "--no-relative",
      "--diff-merges=off",
      "--format=" + std::string(kPathLogFormat),
      "HEAD",
      "--"};
  members.assign(workspace.packages().size(), {});
  GitStream git;
  std::optional<Failure> failure = git.Start(args, {}, "git log");
  if (failure) return failure;
  failure = ReadToEnd(git, "git log", [&](std::string_view chunk) {
    log.FeedWithPaths(chunk, [&](uint32_t commit, std::string_view path) {
      const Package* owner = workspace.Owner(path);
      if (owner == nullptr) return;
      std::vector<bool>& of = members[workspace.IndexOf(*owner)];
      if (of.size() <= commit) of.resize(commit + 1);
      of[commit] = true;
    });
  });
  if (!failure && log.Pending())
    failure = Failure{"git log 的输出在提交中间结束"};
  if (failure) return failure;
  for (std::vector<bool>& of : members) of.resize(log.size());
  return std::nullopt;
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

namespace {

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

}  // namespace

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

namespace {

// The version the next one is counted from: `previous`'s, or 0.0.0 with the
// prefix `first_prefix` before the first release.
Version BaseVersion(const VersionTag* previous, std::string_view first_prefix) {
  if (previous != nullptr) return previous->version;
  return Version{
      .prefix = std::string(first_prefix), .prerelease = {}, .build = {}};
}

}  // namespace

// The next version after `previous` for what `log` holds unreleased; with
// `pre`, its next pre-release `PRE.N`, N one above the highest of the
// repository's `prereleases` of that version. No value when nothing calls
// for one: no unreleased change, or, for a pre-release, none since the
// last pre-release of that version that the log holds.
std::optional<Version> NextRelease(const ReleaseLog& log,
                                   const VersionTag* previous,
                                   std::optional<std::string_view> pre,
                                   std::span<const VersionTag> prereleases,
                                   std::string_view first_prefix) {
  if (log.UnreleasedBump() == Bump::kNone) return std::nullopt;
  const Version next =
      NextVersion(BaseVersion(previous, first_prefix), log.UnreleasedBump());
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

namespace {

// What a file that is not a regular one is, by its mode.
std::string_view FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "目录";
  if (S_ISFIFO(mode)) return "命名管道";
  if (S_ISSOCK(mode)) return "套接字";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "设备文件";
  return "特殊文件";
}

}  // namespace

std::optional<Failure> ReadChangelogFile(const std::string& path,
                                         std::span<const VersionTag> tags,
                                         FileState& state,  // NOLINT
                                         const Reaches& reaches) {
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
    if (reaches
            ? !reaches(*tag)
            : !GitSays({"merge-base", "--is-ancestor", tag->commit, "HEAD"})) {
      continue;
    }
    state.newest = tag;
    state.kept_from = heading.offset;
    break;
  }
  return std::nullopt;
}

// The listing for a changelog file: what the newest release it names does
// not reach.
std::optional<Failure> ListForFile(const FileState& state, ReleaseLog& log,
                                   const Releasing& releasing,
                                   std::vector<bool>* members) {
  std::vector<std::string> excluded;
  if (state.newest != nullptr) excluded.push_back(state.newest->commit);
  return ListCommits(excluded, false, log, releasing, members);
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

namespace {

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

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

std::optional<std::pair<VersionFileKind, std::string>> PackageFile(
    const Package& package) {
  if (package.kind == PackageKind::kNone) return std::nullopt;
  return std::pair{
      package.kind == PackageKind::kCargo ? VersionFileKind::kCargoToml
                                          : VersionFileKind::kPackageJson,
      package.path + "/" + std::string(ManifestName(package.kind))};
}

// The package files of `workspace`'s released packages that share the
// repository's version, relative to the top.
std::vector<std::pair<VersionFileKind, std::string>> PackageFiles(
    const Workspace& workspace) {
  std::vector<std::pair<VersionFileKind, std::string>> files;
  if (workspace.independent()) return files;
  for (const Package& package : workspace.packages()) {
    if (!package.released) continue;
    if (auto file = PackageFile(package)) files.push_back(std::move(*file));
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

int RefuseUncommitted(const std::string& top,
                      const std::vector<std::string>& names,
                      std::ostream& err) {
  std::vector<std::string> args = {"status", "--porcelain",
                                   "--untracked-files=all", "--"};
  for (const std::string& name : names) args.push_back(AtTop(top, name));
  std::string status;
  if (auto failure = AskGit(args, status)) return CannotRead(*failure, err);
  if (std::optional<std::string> changed = FirstChanged(names, status)) {
    WriteLine(err, *changed + " 有未提交的修改" + std::string(kNotReleased));
    return 1;
  }
  return 0;
}

void ReleaseFiles::Add(const FileState& state, std::string text) {
  paths_.push_back(state.target);
  entries_.push_back({.path = state.target,
                      .old = state.old,
                      .mode = state.mode,
                      .text = std::move(text)});
}

void ReleaseFiles::Add(const VersionFile& file, std::string_view version) {
  paths_.push_back(file.path);
  entries_.push_back(
      {.path = file.path,
       .old = file.old,
       .mode = file.mode,
       .text = WriteVersion(file.old, file.spots.spots, version)});
}

std::optional<Failure> ReleaseFiles::Write() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (auto failure =
            ReplaceFile(entry.path, entry.text, SystemRandom, entry.mode)) {
      Restore(i);
      return failure;
    }
  }
  return std::nullopt;
}

void ReleaseFiles::Restore() {
  std::vector<std::string> reset = {"reset", "-q", "--"};
  reset.insert(reset.end(), paths_.begin(), paths_.end());
  (void)GitSays(reset);
  Restore(entries_.size());
}

void ReleaseFiles::Restore(size_t written) {
  for (size_t i = 0; i < written; ++i) {
    const Entry& entry = entries_[i];
    if (entry.old) {
      (void)ReplaceFile(entry.path, *entry.old, SystemRandom, entry.mode);
    } else {
      RemoveFile(entry.path);
    }
  }
}

std::optional<int> CommitRelease(ReleaseFiles& files, std::string_view subject,
                                 std::optional<std::string> body, bool sign,
                                 std::ostream& out, std::ostream& err) {
  if (auto failure = files.Write()) {
    WriteLine(err, failure->text);
    return 2;
  }
  std::vector<std::string> add = {"add", "--"};
  add.insert(add.end(), files.paths().begin(), files.paths().end());
  if (!GitSays(add)) {
    files.Restore();
    WriteLine(err, "git add " + std::string(kChangelogName) + " 失败" +
                       std::string(kNotReleased));
    return 1;
  }
  // Passes every team's check: see IsSkippedHeader.
  const Commit release{.Type = *DefaultConvention().FindType("chore"),
                       .Scope = "release",
                       .Subject = std::string(subject),
                       .Body = std::move(body),
                       .BreakingChange = std::nullopt,
                       .Closes = std::nullopt};
  std::vector<std::string> only = {"--"};
  only.insert(only.end(), files.paths().begin(), files.paths().end());
  GitResult result = GitCommit(GenerateCommit(release), false, sign, out,
                               GitPassThrough{.args = only});
  if (result.failure) WriteLine(out, result.failure->text);
  if (result.failure || result.refused) {
    files.Restore();
    if (result.end_signal != 0) {
      EndBySignal(result.end_signal);
      return 128 + result.end_signal;
    }
    return 1;
  }
  return std::nullopt;
}

int MakeTag(const std::string& name, const std::string& message, bool sign,
            std::ostream& out, std::ostream& err) {
  TempFile file;
  std::optional<Failure> failure = file.Create(TempDirectory(), SystemRandom);
  if (!failure) failure = file.Write(message);
  if (failure) {
    WriteLine(err, failure->text);
    return 2;
  }
  std::vector<std::string> args = {"tag", "-a"};
  if (sign) args.emplace_back("-s");
  args.insert(args.end(), {"--cleanup=verbatim", "-F", file.path(), name});
  RunResult tagged = RunGit(args, 1000);
  file.Remove();
  if (!tagged.output.empty())
    WriteLine(out, std::string(TrimSpace(tagged.output)));
  if (tagged.failure) {
    WriteLine(out, tagged.failure->text);
    return 1;
  }
  return tagged.signal == 0 && tagged.status == 0 ? 0 : 1;
}

int WriteOut(std::string_view text, std::ostream& out, std::ostream& err) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    WriteLine(err, "write: 标准输出: 写入失败");
    return 2;
  }
  return 0;
}

}  // namespace gitcmt
