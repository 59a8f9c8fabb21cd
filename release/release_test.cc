// SPDX-License-Identifier: MIT
#include "release/release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/packages.h"
#include "release/steps.h"

namespace gitcmt {
namespace {

// Forty copies of `c` make a full hexadecimal id, so each entry's short id below is seven of that
// same character, as "aaaaaaa" for Id('a').
std::string Id(char c) { return std::string(40, c); }

// One record of `git log -z --format=<kLogFormat>`, of a commit made on
// 2026-01-01.
std::string Record(char id, const std::string& parents,
                   std::string_view message, char mark = '>') {
  // The mark comes first, '>' for a listed commit and '-' for a boundary one, just as kLogFormat
  // puts %m before the id.
  std::string record(1, mark);
  record += Id(id) + " 2026-01-01 " + parents + "\n";
  record += message;
  // The NUL ends the record as `git log -z` does; without it, the last commit would stay pending.
  record += '\0';
  return record;
}

TEST(ParseTagList, KeepsReleasesThatNameCommitsInPrecedenceOrder) {
  std::string output;
  // Writes one line of kTagListFormat: five fields, each followed by a NUL, then the date and a
  // line feed.
  auto line = [&output](std::string_view name, std::string_view type,
                        std::string_view object, std::string_view peeled_type,
                        std::string_view peeled, std::string_view date) {
    for (std::string_view field : {name, type, object, peeled_type, peeled}) {
      output += field;
      output += '\0';
    }
    output += date;
    output += '\n';
  };
  // Traced: v0.10.0 names a commit directly and is kept. v0.9.0 is annotated and kept with its
  // peeled commit b and its own date. v2.0.0-rc.1 has a pre-release part, so it is dropped without
  // `prereleases`. v3.0.0 peels to a tree and is dropped. "latest" is no version. "1.0.0" is kept
  // even without a "v".
  line("v0.10.0", "commit", Id('a'), "", "", "2026-12-01");
  line("v0.9.0", "tag", Id('t'), "commit", Id('b'), "2026-11-30");
  line("v2.0.0-rc.1", "commit", Id('c'), "", "", "2026-12-02");
  line("v3.0.0", "tag", Id('u'), "tree", Id('d'), "2026-12-03");
  line("latest", "commit", Id('a'), "", "", "2026-12-01");
  line("1.0.0", "commit", Id('e'), "", "", "2026-12-04");
  const std::vector<VersionTag> tags = ParseTagList(output);
  ASSERT_EQ(tags.size(), 3u);
  // Precedence puts 0.9.0 before 0.10.0, which comparing the names as text would reverse.
  EXPECT_EQ(tags[0].name, "v0.9.0");
  EXPECT_EQ(tags[0].commit, Id('b'));
  EXPECT_EQ(tags[0].date, "2026-11-30");
  EXPECT_EQ(tags[1].name, "v0.10.0");
  EXPECT_EQ(tags[2].name, "1.0.0");
  EXPECT_EQ(FindTag(tags, "1.0.0"), &tags[2]);
  EXPECT_EQ(FindTag(tags, "latest"), nullptr);
}

// A history listed newest first, whichever way the listing is cut into
// chunks:
//
//   a (feat, reverted by f) -- b (fix, v1.0.0) -- c (revert of b)
//   -- d (docs, v1.1.0) -- e (bad) -- f (revert of a) -- 9 (perf!)
TEST(ReleaseLog, SectionsBumpAndRevertsWhateverTheChunks) {
  // Newest first, as git lists them. Each record names one parent, so the chain runs from a up to
  // 9.
  const std::string listing =
      Record('9', Id('f'), "perf(db)!: faster\n\nCloses fix #4") +
      Record('f', Id('e'),
             "Revert \"feat(ui): list\"\n\nThis reverts commit " + Id('a') +
                 ".\n") +
      Record('e', Id('d'), "not conventional") +
      Record('d', Id('c'), "docs(x): y") +
      Record(
          'c', Id('b'),
          "Revert \"fix(core): z\"\n\nThis reverts commit " + Id('b') + ".\n") +
      Record('b', Id('a'), "fix(core): z") +
      Record('a', "", "feat(ui): list\n");
  // v1.0.0 reaches a and b, and v1.1.0 reaches c and d as well. Neither reaches e, f or 9, so
  // those are unreleased.
  const std::vector<VersionTag> tags = {
      {.name = "v1.0.0",
       .version = *ParseVersionTag("v1.0.0"),
       .commit = Id('b'),
       .date = ""},  // a lightweight tag: its commit's date
      {.name = "v1.1.0",
       .version = *ParseVersionTag("v1.1.0"),
       .commit = Id('d'),
       .date = "2026-02-01"},
  };
  // Traced: the "!" in 9 makes it both a breaking change and a performance entry, with its closed
  // issue after it. f reverts a, which lies in another release, so f shows under reverts. c and b
  // also lie in different releases, so both show. d is docs and e is unconventional, so neither
  // shows. v1.0.0's date is b's commit date, because that tag is lightweight.
  const std::string want =
      "## 未发布\n"
      "\n### 不兼容的变动\n\n- **db:** faster (9999999)，关闭 #4\n"
      "\n### 性能提高\n\n- **db:** faster (9999999)，关闭 #4\n"
      "\n### 撤销\n\n- Revert \"feat(ui): list\" (fffffff)\n"
      "\n## v1.1.0 (2026-02-01)\n"
      "\n### 撤销\n\n- Revert \"fix(core): z\" (ccccccc)\n"
      "\n## v1.0.0 (2026-01-01)\n"
      "\n### 新的功能\n\n- **ui:** list (aaaaaaa)\n"
      "\n### 修补错误\n\n- **core:** z (bbbbbbb)\n";
  // The listing is fed whole, byte by byte, and in cuts of 7 and 41 bytes, which fall inside ids,
  // dates and NULs. Every cut must give the same result.
  for (size_t chunk : {listing.size(), size_t{1}, size_t{7}, size_t{41}}) {
    SCOPED_TRACE(chunk);
    ReleaseLog log(std::nullopt);
    for (size_t at = 0; at < listing.size(); at += chunk) {
      log.Feed(std::string_view(listing).substr(at, chunk));
    }
    // The last record ended with its NUL, so nothing is left half read.
    EXPECT_FALSE(log.Pending());
    log.Finish(tags);
    ASSERT_EQ(log.releases().size(), 2u);
    // Only e's header is outside the convention.
    EXPECT_EQ(log.non_conforming(), 1u);
    // The breaking change in 9 calls for a major version.
    EXPECT_EQ(log.UnreleasedBump(), Bump::kMajor);
    EXPECT_EQ(log.Sections({.unreleased = UnreleasedHeading(),
                            .above = std::nullopt,
                            .floor = std::nullopt}),
              want);
    // Only what is newer than v1.0.0, with it as the release below.
    const std::string newer = log.Sections({.unreleased = std::nullopt,
                                            .above = tags[0].version,
                                            .floor = "v1.0.0"});
    // With no unreleased heading the unreleased section is left out, and v1.0.0 is not above
    // itself, so only v1.1.0 remains.
    EXPECT_EQ(newer,
              "## v1.1.0 (2026-02-01)\n"
              "\n### 撤销\n\n- Revert \"fix(core): z\" (ccccccc)\n");
  }
}

// c reverts b and both are unreleased, so both leave the sections and call for nothing. a, marked
// '-', is only noted as a boundary, and its chore counts for nothing.
TEST(ReleaseLog, RevertedInTheSameReleaseBothDropOutAndBoundariesAreNoted) {
  const std::string listing =
      Record('c', Id('b'),
             "Revert \"feat(ui): list\"\n\nThis reverts commit " + Id('b') +
                 ".\n") +
      Record('b', Id('a'), "feat(ui): list") +
      Record('a', "", "chore(x): y", '-');
  ReleaseLog log(std::nullopt);
  log.Feed(listing);
  log.Finish({});
  EXPECT_EQ(log.boundary(), std::vector<std::string>{Id('a')});
  EXPECT_EQ(log.UnreleasedBump(), Bump::kNone);
  EXPECT_EQ(log.Sections({.unreleased = UnreleasedHeading(),
                          .above = std::nullopt,
                          .floor = std::nullopt}),
            "");
}

// v1.0.0 at a, then b (feat, v1.1.0-rc.1), c (revert of b), d (fix,
// v1.1.0-rc.2), e (docs): the pre-releases above v1.0.0 make sections until
// a release is made; the revert and its commit stay apart in them, but drop
// out together for the next version.
TEST(ReleaseLog, PreReleasesMakeSectionsOfTheirOwn) {
  const std::string listing =
      Record('e', Id('d'), "docs: e") + Record('d', Id('c'), "fix(x): d") +
      Record(
          'c', Id('b'),
          "Revert \"feat(ui): b\"\n\nThis reverts commit " + Id('b') + ".\n") +
      Record('b', Id('a'), "feat(ui): b") + Record('a', "", "feat(ui): a");
  auto version = [](std::string_view name) {
    return ParseVersionTag(name).value_or(Version{});
  };
  // Only v1.0.0 is a release, and it reaches a alone.
  const std::vector<VersionTag> tags = {{.name = "v1.0.0",
                                         .version = version("v1.0.0"),
                                         .commit = Id('a'),
                                         .date = ""}};
  // v1.0.0-rc.1 ranks below the release v1.0.0, so it makes no section and SectionBody gives no
  // value for it.
  const Version old = version("v1.0.0-rc.1");
  const Version rc1 = version("v1.1.0-rc.1");
  const Version rc2 = version("v1.1.0-rc.2");
  const std::vector<VersionTag> prereleases = {
      {.name = "v1.0.0-rc.1", .version = old, .commit = Id('a'), .date = ""},
      {.name = "v1.1.0-rc.1", .version = rc1, .commit = Id('b'), .date = ""},
      {.name = "v1.1.0-rc.2", .version = rc2, .commit = Id('d'), .date = ""}};
  ReleaseLog log(std::nullopt);
  log.Feed(listing);
  log.Finish(tags, prereleases);
  ASSERT_EQ(log.releases().size(), 1u);
  // rc.1 and rc.2 rank above every listed release, so each makes a section of its own.
  ASSERT_EQ(log.prereleases().size(), 2u);
  EXPECT_EQ(log.prereleases()[1]->name, "v1.1.0-rc.2");
  // For the next version b and its revert c cancel, and e is docs, so only d's fix counts: a
  // patch.
  EXPECT_EQ(log.UnreleasedBump(), Bump::kPatch);
  // Only e lies beyond rc.2's commit d, and docs call for nothing.
  EXPECT_EQ(log.BumpAfterPreReleases(), Bump::kNone);
  // b sits in rc.1's section and c in rc.2's, so here the revert stays apart from its commit and
  // both show. e shows nowhere.
  EXPECT_EQ(log.Sections({.unreleased = UnreleasedHeading(),
                          .above = std::nullopt,
                          .floor = std::nullopt}),
            "## v1.1.0-rc.2 (2026-01-01)\n"
            "\n### 修补错误\n\n- **x:** d (ddddddd)\n"
            "\n### 撤销\n\n- Revert \"feat(ui): b\" (ccccccc)\n"
            "\n## v1.1.0-rc.1 (2026-01-01)\n"
            "\n### 新的功能\n\n- **ui:** b (bbbbbbb)\n"
            "\n## v1.0.0 (2026-01-01)\n"
            "\n### 新的功能\n\n- **ui:** a (aaaaaaa)\n");
  EXPECT_EQ(log.SectionBody("v1.1.0-rc.1"),
            "### 新的功能\n\n- **ui:** b (bbbbbbb)\n");
  EXPECT_EQ(log.SectionBody("v1.0.0-rc.1"), std::nullopt);

  // Without pre-releases, b and c fall into the same unreleased section and drop out together,
  // which leaves d's fix.
  ReleaseLog folded(std::nullopt);
  folded.Feed(listing);
  folded.Finish(tags);
  EXPECT_TRUE(folded.prereleases().empty());
  EXPECT_EQ(folded.UnreleasedBump(), Bump::kPatch);
  EXPECT_EQ(folded.BumpAfterPreReleases(), Bump::kPatch);
  // UnreleasedSection writes the given heading as it is, followed by the groups.
  EXPECT_EQ(folded.UnreleasedSection("## v1.0.1 (2026-01-02)"),
            "## v1.0.1 (2026-01-02)\n\n### 修补错误\n\n- **x:** d (ddddddd)\n");
}

TEST(ParseTagList, APackagesTagsAreItsPrefixAndAVersion) {
  std::string output;
  for (std::string_view name :
       {"create-vite@9.1.2", "create-vite@v9.2.0", "create-vite@9.0.0",
        "create-vite@9.2.0-beta.1", "create-vite-x@1.0.0", "@org/ui@1.0.0",
        "v8.2.0", "plugin-legacy@8.2.3", "old-create-vite@9.3.0"}) {
    output += name;
    // Each line is the name, "commit" and the id, then three NULs before the empty peeled type,
    // peeled id and date fields, as for lightweight tags.
    output += std::string("\0commit\0", 8) + Id('a') + std::string(3, '\0');
    output += '\n';
  }
  auto names = [&output](std::string_view prefix, bool pre = false) {
    std::string text;
    for (const VersionTag& tag : ParseTagList(output, pre, prefix)) {
      text += tag.name + "=" + tag.version.Name() + " ";
    }
    return text;
  };
  EXPECT_EQ(names("create-vite@"),
            "create-vite@9.0.0=create-vite@9.0.0 "
            "create-vite@9.1.2=create-vite@9.1.2 ");
  // With `pre` true, only the pre-release tag comes back, without the releases.
  EXPECT_EQ(names("create-vite@", true),
            "create-vite@9.2.0-beta.1=create-vite@9.2.0-beta.1 ");
  EXPECT_EQ(names("@org/ui@"), "@org/ui@1.0.0=@org/ui@1.0.0 ");
  EXPECT_EQ(names("v"), "v8.2.0=v8.2.0 ");
  EXPECT_EQ(names("ui@"), "");
  // With no prefix of its own, the repository's kind of tag: "v" or none.
  EXPECT_EQ(names(""), "v8.2.0=v8.2.0 ");
}

// The listing of `git log -z --name-only --format=<kPathLogFormat>`: each
// commit's paths follow it, a merge has none, and a path may hold a line
// feed or look like a record.
TEST(ReleaseLog, FeedWithPathsGivesEachCommitItsPaths) {
  // Each record starts with a NUL, as kPathLogFormat's %x00 does. A commit with paths adds a line
  // feed and then each path ended by a NUL; a merge adds nothing.
  auto record = [](char id, const std::string& parents,
                   std::string_view message,
                   const std::vector<std::string>& paths) {
    std::string text(1, '\0');
    text += Record(id, parents, message);
    if (!paths.empty()) text += '\n';
    for (const std::string& path : paths) text += path + std::string(1, '\0');
    return text;
  };
  // By listed number, m is 0, c is 1, b is 2 and a is 3. m has no paths, so nothing is seen for 0.
  const std::string listing =
      record('m', Id('c') + " " + Id('b'), "Merge branch 'x'", {}) +
      record('c', Id('a'), "fix(ui): c", {"packages/ui/a.js", "\nodd"}) +
      record('b', Id('a'), "feat(core): b",
             {">" + Id('e') + " 2026-01-01 ", "packages/core/x"}) +
      record('a', "", "feat: a", {"README.md"});
  for (size_t cut : {size_t{1}, size_t{7}, listing.size()}) {
    SCOPED_TRACE(cut);
    ReleaseLog log(std::nullopt);
    std::vector<std::string> seen;
    for (size_t at = 0; at < listing.size(); at += cut) {
      log.FeedWithPaths(
          std::string_view(listing).substr(at, cut),
          [&](uint32_t commit, std::string_view path) {
            seen.push_back(std::to_string(commit) + ":" + std::string(path));
          });
    }
    EXPECT_FALSE(log.Pending());
    ASSERT_EQ(log.size(), 4u);
    // Only a commit's first path loses its leading line feed, so "\nodd" comes through whole.
    // FeedWithPaths takes a record only after an empty piece between two NULs, so b's first path
    // stays a path even though it looks like a record.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"1:packages/ui/a.js", "1:\nodd",
                                        "2:>" + Id('e') + " 2026-01-01 ",
                                        "2:packages/core/x", "3:README.md"}));
  }
}

// A package's changelog: the releases are settled over the whole graph,
// but only its commits have entries, call for a version and are counted
// as not conforming.
TEST(ReleaseLog, MembersAloneHaveEntriesAndBumps) {
  // Numbered as listed: d is 0, c is 1, b is 2 and a is 3.
  ReleaseLog log(std::nullopt);
  log.Feed(Record('d', Id('c'), "feat(ui)!: breaks") +
           Record('c', Id('b'), "not conventional") +
           Record('b', Id('a'), "fix(core): b") +
           Record('a', "", "feat(ui): a"));
  const std::vector<VersionTag> tags = {{.name = "ui@1.0.0",
                                         .version = *ParseVersionTag("1.0.0"),
                                         .commit = Id('b'),
                                         .date = ""}};
  // The ui package: a and d (b, below its tag, is core's; so is c).
  const std::vector<bool> ui = {true, false, false, true};
  log.Finish(tags, {}, &ui);
  EXPECT_EQ(log.UnreleasedBump(), Bump::kMajor);
  EXPECT_EQ(log.non_conforming(), 0u);
  EXPECT_EQ(log.Sections(
                {.unreleased = UnreleasedHeading(), .above = {}, .floor = {}}),
            "## 未发布\n\n### 不兼容的变动\n\n- **ui:** breaks (ddddddd)\n\n"
            "### 新的功能\n\n- **ui:** breaks (ddddddd)\n\n"
            "## ui@1.0.0 (2026-01-01)\n\n### 新的功能\n\n- **ui:** a "
            "(aaaaaaa)\n");
  // The core package: b, released; c unreleased and not conforming.
  const std::vector<bool> core = {false, true, true, false};
  log.Finish(tags, {}, &core);
  EXPECT_EQ(log.UnreleasedBump(), Bump::kNone);
  EXPECT_EQ(log.non_conforming(), 1u);
  EXPECT_EQ(log.SectionBody("ui@1.0.0"),
            "### 修补错误\n\n- **core:** b (bbbbbbb)\n");
}

TEST(PackageOfTag, TheLongestPrefixFollowedByAVersion) {
  std::vector<FoundPackage> found;
  for (const char* path : {"packages/vite", "packages/create-vite",
                           "packages/create-vite/x", "packages/legacy"}) {
    // substr(9) drops "packages/", giving "vite", "create-vite", "create-vite/x" and "legacy". The
    // nested package is then renamed.
    found.push_back({.path = path,
                     .name = std::string(path).substr(9),
                     .is_private = false,
                     .kind = PackageKind::kNpm});
  }
  found[0].name = "vite";
  found[2].name = "create-vite-x";
  WorkspaceRules rules;
  // The rules give packages/vite the tag prefix "v".
  rules.packages = {{.path = "packages/vite",
                     .name = std::nullopt,
                     .scope = std::nullopt,
                     .tag_prefix = "v",
                     .line = 1,
                     .column = 1}};
  // BuildWorkspace gives a Workspace when the found packages and the rules agree.
  auto built = BuildWorkspace(found, rules);
  ASSERT_TRUE(std::holds_alternative<Workspace>(built));
  const Workspace& workspace = std::get<Workspace>(built);
  auto of = [&workspace](std::string_view tag) -> std::string {
    const Package* package = PackageOfTag(workspace, tag);
    return package == nullptr ? "none" : package->path;
  };
  // The "v" prefix maps plain version tags to vite, pre-releases included.
  EXPECT_EQ(of("v8.2.0"), "packages/vite");
  EXPECT_EQ(of("v8.2.0-beta.1"), "packages/vite");
  EXPECT_EQ(of("create-vite@9.1.2"), "packages/create-vite");
  // The nested package's own name picks out its tags, apart from its parent's.
  EXPECT_EQ(of("create-vite-x@1.0.0"), "packages/create-vite/x");
  // A "v" after "legacy@" is not taken. "vite@" is no prefix, because vite's prefix is "v". "1.0"
  // is not taken as a version.
  EXPECT_EQ(of("legacy@v1.0.0"), "none");
  EXPECT_EQ(of("vite@8.2.0"), "none");
  EXPECT_EQ(of("legacy@1.0"), "none");
  // The parent's path filter leaves the nested package out.
  EXPECT_EQ(PackagePathspecs(workspace.packages()[0], workspace),
            (std::vector<std::string>{":(top,literal)packages/create-vite",
                                      ":(top,literal,exclude)packages/"
                                      "create-vite/x"}));
}

}  // namespace
}  // namespace gitcmt
