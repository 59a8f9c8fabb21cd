// SPDX-License-Identifier: MIT
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace gitcmt {
namespace {

FoundPackage Npm(std::string path, std::string name, bool hidden = false) {
  return {.path = std::move(path),
          .name = std::move(name),
          .is_private = hidden,
          .kind = PackageKind::kNpm};
}

Workspace Built(std::vector<FoundPackage> found,
                const WorkspaceRules& rules = {}) {
  WorkspaceOrFailure built = BuildWorkspace(std::move(found), rules);
  if (const Failure* failure = std::get_if<Failure>(&built)) {
    ADD_FAILURE() << failure->text;
    return {};
  }
  return std::get<Workspace>(std::move(built));
}

std::string Failed(std::vector<FoundPackage> found,
                   const WorkspaceRules& rules = {}) {
  WorkspaceOrFailure built = BuildWorkspace(std::move(found), rules);
  const Failure* failure = std::get_if<Failure>(&built);
  return failure == nullptr ? "(built)" : failure->text;
}

TEST(WorkspaceTest, TheLongestPackagePathHoldingAPathOwnsIt) {
  const Workspace workspace =
      Built({Npm("packages/app", "app"), Npm("packages/app/plugins/x", "x"),
             Npm("packages/apple", "apple")});
  struct Case {
    const char* path;
    const char* owner;
  };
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
  EXPECT_EQ(workspace.ScopesHolding(paths),
            (std::vector<std::string>{"x", "apple"}));
  EXPECT_TRUE(workspace.ScopesHolding({}).empty());
}

TEST(WorkspaceTest, PackagesAreOrderedByPathAndFoundByScopeAndName) {
  const Workspace moved =
      Built({Npm("packages/ui", "@org/ui"), Npm("packages/core", "core"),
             Npm("apps/web", "web", true)});
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Workspace workspace = moved;  // the indexes survive a copy
  ASSERT_EQ(workspace.packages().size(), 3U);
  EXPECT_EQ(workspace.packages()[0].path, "apps/web");
  EXPECT_EQ(workspace.packages()[2].path, "packages/ui");
  const Package* ui = workspace.ByScope("ui");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->name, "@org/ui");
  EXPECT_EQ(ui->tag_prefix, "@org/ui@");
  EXPECT_EQ(workspace.IndexOf(*ui), 2U);
  EXPECT_EQ(workspace.ByName("@org/ui"), ui);
  EXPECT_EQ(workspace.ByScope("@org/ui"), nullptr);
  EXPECT_EQ(workspace.ByName("ui"), nullptr);
  EXPECT_FALSE(workspace.ByName("web")->released);
  EXPECT_TRUE(workspace.ByName("core")->released);
  EXPECT_EQ(Workspace().Owner("a/b"), nullptr);
}

TEST(WorkspaceTest, ListedPackagesSetKeysOfFoundOnesOrAddPackages) {
  WorkspaceRules rules;
  rules.file = ".git-cmt.toml";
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
  ASSERT_EQ(workspace.packages().size(), 3U);
  const Package& vite = *workspace.ByName("vite");
  EXPECT_EQ(vite.tag_prefix, "v");
  EXPECT_TRUE(vite.released);  // listed, though private
  EXPECT_EQ(workspace.ByName("no-name")->scope, "no-name");
  const Package& play = *workspace.ByScope("play");
  EXPECT_EQ(play.name, "playground");
  EXPECT_EQ(play.kind, PackageKind::kNone);
}

TEST(WorkspaceTest, ClashesAreToldAtTheListedPackageElseAtThePackageFile) {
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
  EXPECT_EQ(Failed({Npm("x/ui", "@org/ui"), Npm("y/ui", "@other/ui")}),
            "y/ui/package.json: 错误: 包的范围 \"ui\" 与 x/ui 的包相同：在 "
            ".git-cmt.toml 的 [[packages]] 中为其中一个写明 scope");
  EXPECT_EQ(Failed({Npm("x", "same"), Npm("y", "same")}),
            "y/package.json: 错误: 包名 \"same\" 与 x 的包相同：在 "
            ".git-cmt.toml 的 [[packages]] 中为其中一个写明 name");
  rules.packages[0].scope = std::nullopt;
  rules.packages[0].tag_prefix = "a@";
  EXPECT_EQ(Failed({Npm("a", "a"), Npm("b", "b")}, rules),
            "../.git-cmt.toml:7:8: 错误: 包的标签前缀 \"a@\" 与 a 的包相同");
}

}  // namespace
}  // namespace gitcmt
