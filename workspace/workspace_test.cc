// SPDX-License-Identifier: MIT
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace gitcmt {
namespace {

// hidden becomes is_private, which leaves an unlisted package unreleased.
FoundPackage Npm(std::string path, std::string name, bool hidden = false) {
  return {.path = std::move(path),
          .name = std::move(name),
          .is_private = hidden,
          .kind = PackageKind::kNpm};
}

// Reports a failure and returns an empty workspace, so the checks that follow fail rather than
// std::get throwing.
Workspace Built(std::vector<FoundPackage> found,
                const WorkspaceRules& rules = {}) {
  WorkspaceOrFailure built = BuildWorkspace(std::move(found), rules);
  if (const Failure* failure = std::get_if<Failure>(&built)) {
    ADD_FAILURE() << failure->text;
    return {};
  }
  return std::get<Workspace>(std::move(built));
}

// Returns the failure text, or "(built)", so that a test expecting a failure shows when none came.
std::string Failed(std::vector<FoundPackage> found,
                   const WorkspaceRules& rules = {}) {
  WorkspaceOrFailure built = BuildWorkspace(std::move(found), rules);
  const Failure* failure = std::get_if<Failure>(&built);
  return failure == nullptr ? "(built)" : failure->text;
}

TEST(WorkspaceTest, TheLongestPackagePathHoldingAPathOwnsIt) {
  // packages/app/plugins/x sits inside packages/app, and packages/apple shares its leading
  // letters, so the cases test both the longest match and whole-part matching.
  const Workspace workspace =
      Built({Npm("packages/app", "app"), Npm("packages/app/plugins/x", "x"),
             Npm("packages/apple", "apple")});
  struct Case {
    const char* path;
    const char* owner;
  };
  // "packages/app" itself is owned by app, while "packages", a parent of packages, belongs to
  // none.
  for (const Case& c : std::vector<Case>{
           {"packages/app/src/main.ts", "app"},
           {"packages/app/plugins/x/index.ts", "x"},
           {"packages/app/plugins/xy/index.ts", "app"},
           {"packages/apple/a.ts", "apple"},
           {"packages/app", "app"},
           {"packages/ap/a.ts", ""},
           {"README.md", ""},
           {"packages", ""},
       }) {
    const Package* owner = workspace.Owner(c.path);
    EXPECT_EQ(owner == nullptr ? "" : owner->name, c.owner) << c.path;
  }
  // The scopes of the packages holding some paths: each once, in the
  // packages' order (by path), none for a path under no package.
  const std::vector<std::string> paths = {"packages/apple/a.ts", "README.md",
                                          "packages/app/plugins/x/b.ts",
                                          "packages/apple/c.ts"};
  // "packages/app/plugins/x" sorts before "packages/apple" because '/' is below 'l', so x comes
  // first though its path was given later, and apple appears once.
  EXPECT_EQ(workspace.ScopesHolding(paths),
            (std::vector<std::string>{"x", "apple"}));
  EXPECT_TRUE(workspace.ScopesHolding({}).empty());
}

TEST(WorkspaceTest, PackagesAreOrderedByPathAndFoundByScopeAndName) {
  // The packages are given out of path order, and the third is private.
  const Workspace moved =
      Built({Npm("packages/ui", "@org/ui"), Npm("packages/core", "core"),
             Npm("apps/web", "web", true)});
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Workspace workspace = moved;  // the indexes survive a copy
  ASSERT_EQ(workspace.packages().size(), 3U);
  // Bytewise path order puts apps/web first and packages/ui last, hence IndexOf gives 2 below.
  EXPECT_EQ(workspace.packages()[0].path, "apps/web");
  EXPECT_EQ(workspace.packages()[2].path, "packages/ui");
  const Package* ui = workspace.ByScope("ui");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->name, "@org/ui");
  EXPECT_EQ(ui->tag_prefix, "@org/ui@");
  EXPECT_EQ(workspace.IndexOf(*ui), 2U);
  EXPECT_EQ(workspace.ByName("@org/ui"), ui);
  // "@org/ui" is a name, not a scope, and "ui" is a scope, not a name, so the two lookups do not
  // mix.
  EXPECT_EQ(workspace.ByScope("@org/ui"), nullptr);
  EXPECT_EQ(workspace.ByName("ui"), nullptr);
  // web is private and unlisted, so it is not released; core is neither.
  EXPECT_FALSE(workspace.ByName("web")->released);
  EXPECT_TRUE(workspace.ByName("core")->released);
  EXPECT_EQ(Workspace().Owner("a/b"), nullptr);
}

TEST(WorkspaceTest, ListedPackagesSetKeysOfFoundOnesOrAddPackages) {
  WorkspaceRules rules;
  rules.file = ".git-cmt.toml";
  // vite is found and private, and its listing sets only the tag prefix; playground is listed but
  // found nowhere, so it is added.
  rules.packages = {
      {.path = "packages/vite",
       .name = std::nullopt,
       .scope = std::nullopt,
       .tag_prefix = "v",
       .line = 3,
       .column = 8},
      {.path = "playground",
       .name = std::nullopt,
       .scope = "play",
       .tag_prefix = std::nullopt,
       .line = 6,
       .column = 8},
  };
  const Workspace workspace = Built(
      {Npm("packages/vite", "vite", true), Npm("packages/no-name", "")}, rules);
  // The two found packages plus the added playground make three.
  ASSERT_EQ(workspace.packages().size(), 3U);
  const Package& vite = *workspace.ByName("vite");
  EXPECT_EQ(vite.tag_prefix, "v");
  EXPECT_TRUE(vite.released);  // listed, though private
  // no-name has an empty name in its file, so both its name and its scope come from its directory.
  EXPECT_EQ(workspace.ByName("no-name")->scope, "no-name");
  const Package& play = *workspace.ByScope("play");
  EXPECT_EQ(play.name, "playground");
  // An added package has no package file, so its kind is kNone.
  EXPECT_EQ(play.kind, PackageKind::kNone);
}

TEST(WorkspaceTest, ClashesAreToldAtTheListedPackage) {
  WorkspaceRules rules;
  rules.file = "../.git-cmt.toml";
  rules.packages = {{.path = "b",
                     .name = std::nullopt,
                     .scope = "a",
                     .tag_prefix = std::nullopt,
                     .line = 7,
                     .column = 8}};
  EXPECT_EQ(Failed({Npm("a", "a"), Npm("b", "b")}, rules),
            "../.git-cmt.toml:7:8: 错误: 包的范围 \"a\" 与 a 的包相同");
  rules.packages[0].scope = std::nullopt;
  rules.packages[0].tag_prefix = "a@";
  // Here the names and scopes differ, but b's listed prefix "a@" equals a's default, its name plus
  // "@".
  EXPECT_EQ(Failed({Npm("a", "a"), Npm("b", "b")}, rules),
            "../.git-cmt.toml:7:8: 错误: 包的标签前缀 \"a@\" 与 a 的包相同");
}

// Test fixtures of a workspace often share a name: found packages that
// clash are no error, but the name, scope or tag prefix they share names
// neither, and those whose tags would be another's are not released.
TEST(WorkspaceTest, FoundPackagesThatClashShareNoNameAndAreNotReleased) {
  // Three different names share one default scope "ui", so that scope is dropped for all of them,
  // but their tag prefixes differ, so each is still released.
  const Workspace scopes =
      Built({Npm("x/ui", "@org/ui"), Npm("y/ui", "@other/ui"),
             Npm("z/ui", "@third/ui")},
            {});
  EXPECT_EQ(scopes.ByScope("ui"), nullptr);
  ASSERT_NE(scopes.ByName("@other/ui"), nullptr);
  EXPECT_TRUE(scopes.ByName("@other/ui")->released);  // its tags are its own
  // Owner goes by path, which stays unique, so clashing packages still own their files.
  EXPECT_EQ(scopes.Owner("z/ui/a.js")->name, "@third/ui");

  const Workspace names = Built(
      {Npm("a", "same"), Npm("b", "same"), Npm("c", "same"), Npm("d", "d")},
      {});
  // "same" names none of the three packages, and their shared tag prefix "same@" leaves all three
  // unreleased, while d keeps its own.
  EXPECT_EQ(names.ByName("same"), nullptr);
  EXPECT_EQ(names.ByScope("same"), nullptr);
  for (const Package& package : names.packages()) {
    EXPECT_EQ(package.released, package.name == "d") << package.path;
  }
  EXPECT_EQ(names.Owner("b/src/x")->path, "b");

  // A clash with a listed package is still told, at it.
  WorkspaceRules rules;
  rules.packages = {{.path = "b",
                     .name = "same",
                     .scope = std::nullopt,
                     .tag_prefix = "same@",
                     .line = 2,
                     .column = 8}};
  // b's listing keeps the name "same", so the clash with a is an error; rules.file is empty, so
  // the text starts with ':'.
  EXPECT_EQ(Failed({Npm("a", "same"), Npm("b", "same")}, rules),
            ":2:8: 错误: 包名 \"same\" 与 a 的包相同");
  // Told at the listed one, naming the other, whichever comes first.
  rules.packages[0].path = "0";
  // The listed path "0" has no package, so it is added and sorts before b; the listed package is
  // now the earlier one, and the text still names b.
  EXPECT_EQ(Failed({Npm("b", "same")}, rules),
            ":2:8: 错误: 包名 \"same\" 与 b 的包相同");
}

TEST(WorkspaceTest, PackageNamedByNameOrScopeElseTheKnownNames) {
  // ui can be reached both by its name "@org/ui" and by its scope "ui".
  const Workspace workspace =
      Built({Npm("packages/ui", "@org/ui"), Npm("packages/utils", "utils")});
  auto named = [&workspace](std::string_view name) -> std::string {
    auto found = PackageNamed(workspace, name);
    if (const Failure* failure = std::get_if<Failure>(&found)) {
      return failure->text;
    }
    return std::get<const Package*>(found)->path;
  };
  EXPECT_EQ(named("@org/ui"), "packages/ui");
  EXPECT_EQ(named("ui"), "packages/ui");
  EXPECT_EQ(named("utils"), "packages/utils");
  // With no exact match, the printed list shows names only, while the suggestion can be a scope.
  EXPECT_EQ(named("UI"),
            "工作区中没有名为 'UI' 的包，已有的包：@org/ui、utils；"
            "是否想写 'ui'?");
  EXPECT_EQ(named("utilz"),
            "工作区中没有名为 'utilz' 的包，已有的包：@org/ui、utils；"
            "是否想写 'utils'?");
  // "web" is close to nothing, so no suggestion follows.
  EXPECT_EQ(named("web"),
            "工作区中没有名为 'web' 的包，已有的包：@org/ui、utils");
  EXPECT_EQ(std::get<Failure>(PackageNamed(Workspace(), "ui")).text,
            "工作区中没有名为 'ui' 的包：工作区中没有包");
  // A name that found packages share names neither.
  const Workspace shared =
      Built({Npm("a/ui", "@org/ui"), Npm("b/ui", "@org/ui"), Npm("c", "c")});
  // Both packages have scope "ui", which was erased as shared, so the lookup counts the sharing
  // packages and lists their paths.
  EXPECT_EQ(std::get<Failure>(PackageNamed(shared, "ui")).text,
            "工作区中有 2 个包名为 'ui'（a/ui、b/ui），无法区分：请在 "
            ".git-cmt.toml 的 [[packages]] 中为它们写明不同的 name 或 scope");
  // The printed list holds the shared name once.
  EXPECT_EQ(std::get<Failure>(PackageNamed(shared, "d")).text,
            "工作区中没有名为 'd' 的包，已有的包：@org/ui、c");
}

}  // namespace
}  // namespace gitcmt
