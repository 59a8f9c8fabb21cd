// SPDX-License-Identifier: MIT
#include "workspace/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "workspace/discover.h"

namespace gitcmt {
namespace {

using Strings = std::vector<std::string>;

// Turns a failure into a test failure and returns an empty Manifest, so that one bad case does not
// stop the checks that follow it.
Manifest Read(PackageKind kind, std::string_view text) {
  ManifestOrFailure read = ReadManifest(kind, text, "f");
  if (const Failure* failure = std::get_if<Failure>(&read)) {
    ADD_FAILURE() << failure->text;
    return {};
  }
  return std::get<Manifest>(std::move(read));
}

TEST(ManifestTest, PackageJsonGivesNamePrivateAndWorkspacesInBothForms) {
  // The "name" inside "dependencies" must not replace the top-level one, because only the outer
  // object's "name" is taken.
  Manifest manifest = Read(PackageKind::kNpm, R"({"name": "@org/ui",
    "private": true, "dependencies": {"name": "x"}})");
  EXPECT_EQ(manifest.name, "@org/ui");
  EXPECT_TRUE(manifest.is_private);
  EXPECT_FALSE(manifest.workspace);
  manifest = Read(PackageKind::kNpm,
                  R"({"workspaces": ["packages/*", "!packages/old"]})");
  EXPECT_TRUE(manifest.workspace);
  EXPECT_EQ(manifest.globs.include, Strings{"packages/*"});
  EXPECT_EQ(manifest.globs.exclude, Strings{"packages/old"});
  manifest =
      Read(PackageKind::kNpm,
           R"({"workspaces": {"packages": ["apps/**"], "nohoist": ["x"]}})");
  EXPECT_EQ(manifest.globs.include, Strings{"apps/**"});
  // A "workspaces" value that is neither an array nor an object leaves the file not a workspace,
  // rather than failing.
  EXPECT_FALSE(Read(PackageKind::kNpm, R"({"workspaces": 3})").workspace);
  ManifestOrFailure broken = ReadManifest(PackageKind::kNpm, "{\n  \"name\": }",
                                          "packages/a/package.json");
  ASSERT_TRUE(std::holds_alternative<Failure>(broken));
  EXPECT_TRUE(std::get<Failure>(broken).text.starts_with(
      "packages/a/package.json:2:11: 错误: 不是有效的 JSON："))
      << std::get<Failure>(broken).text;
  // A file nested past reason stops the reader, which goes down by
  // recursion, before the stack does.
  broken =
      ReadManifest(PackageKind::kNpm, "{\"x\": " + std::string(1000, '[') + "}",
                   "package.json");
  ASSERT_TRUE(std::holds_alternative<Failure>(broken));
  EXPECT_EQ(std::get<Failure>(broken).text,
            "package.json:1:1007: 错误: 不是有效的 JSON：嵌套超过 1000 层");
}

TEST(ManifestTest, CargoTomlGivesNamePublishAndWorkspace) {
  Manifest manifest = Read(PackageKind::kCargo,
                           "[package]\nname = \"core\"\npublish = false\n"
                           "[dependencies]\nname = \"x\"\n");
  EXPECT_EQ(manifest.name, "core");
  EXPECT_TRUE(manifest.is_private);
  EXPECT_FALSE(manifest.workspace);
  manifest = Read(PackageKind::kCargo,
                  "[workspace]\nmembers = [\"crates/*\"]\nexclude = "
                  "[\"crates/old\"]\n");
  EXPECT_TRUE(manifest.workspace);
  EXPECT_EQ(manifest.globs.include, Strings{"crates/*"});
  EXPECT_EQ(manifest.globs.exclude, Strings{"crates/old"});
}

TEST(ManifestTest, PnpmWorkspaceGivesItsPackagesGlobs) {
  GlobsOrFailure read = ReadPnpmWorkspace(
      "# the packages\npackages:\n  - 'packages/**'\n  - \"!**/test/**\"\n"
      "catalog:\n  react: ^18\n",
      "pnpm-workspace.yaml");
  ASSERT_TRUE(std::holds_alternative<WorkspaceGlobs>(read));
  EXPECT_EQ(std::get<WorkspaceGlobs>(read).include, Strings{"packages/**"});
  EXPECT_EQ(std::get<WorkspaceGlobs>(read).exclude, Strings{"**/test/**"});
  read = ReadPnpmWorkspace("packages: [a\n", "pnpm-workspace.yaml");
  ASSERT_TRUE(std::holds_alternative<Failure>(read));
  EXPECT_TRUE(std::get<Failure>(read).text.starts_with(
      "pnpm-workspace.yaml:2:1: 错误: 不是有效的 YAML："))
      << std::get<Failure>(read).text;
  // An empty file is not a failure; it gives no globs.
  read = ReadPnpmWorkspace("", "pnpm-workspace.yaml");
  ASSERT_TRUE(std::holds_alternative<WorkspaceGlobs>(read));
  EXPECT_TRUE(std::get<WorkspaceGlobs>(read).include.empty());
}

TEST(ManifestTest, GlobsBecomeGitPathspecsAndTheListingDirectories) {
  // A leading "./" and a trailing '/' are dropped, each exclude glob becomes two exclusions (the
  // directory's own file and any file deeper under it), and node_modules is excluded last.
  WorkspaceGlobs globs{.include = {"./packages/*/", "apps/**"},
                       .exclude = {"apps/old"}};
  EXPECT_EQ(PackagePathspecs(globs, "package.json"),
            (Strings{":(top,glob)packages/*/package.json",
                     ":(top,glob)apps/**/package.json",
                     ":(top,glob,exclude)apps/old/package.json",
                     ":(top,glob,exclude)apps/old/**/package.json",
                     ":(top,glob,exclude)**/node_modules/**"}));
  // Without an include glob there is nothing to list, so the excludes give no pathspec either.
  EXPECT_TRUE(PackagePathspecs({.include = {}, .exclude = {"x"}}, "Cargo.toml")
                  .empty());
  using namespace std::string_literals;
  // Entries are NUL-separated, and only "a/package.json" is a package file below the top, so the
  // top's own file, the Cargo.toml and "xpackage.json" give nothing.
  EXPECT_EQ(PackageDirectories("package.json\0a/package.json\0b/c/"
                               "Cargo.toml\0xpackage.json\0"s,
                               "package.json"),
            Strings{"a"});
}

}  // namespace
}  // namespace gitcmt
