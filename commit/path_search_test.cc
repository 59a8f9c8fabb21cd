// SPDX-License-Identifier: MIT
#include "commit/path_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

TEST_F(ScratchDirTest, FindInPath) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  // A directory named git, which the search must skip.
  fs::create_directories(dir_ / "dir" / "git");
  fs::create_directories(dir_ / "cwd" / "rel");
  WriteFile(dir_ / "a" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  WriteFile(dir_ / "b" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  fs::create_directories(dir_ / "noexec");
  // Without execute bits, so this entry must be passed over.
  WriteFile(dir_ / "noexec" / "git", "#!/bin/sh\n",
            fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(dir_ / "cwd" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  // Found only through relative entries once the current directory is "cwd".
  WriteFile(dir_ / "cwd" / "rel" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  const std::string d = dir_.string();

  struct Case {
    std::string path;
    std::optional<std::string> want;
  } cases[] = {
      {d + "/a:" + d + "/b", d + "/a/git"},
      {d + "/b:" + d + "/a", d + "/b/git"},
      {d + "/dir:" + d + "/b", d + "/b/git"},
      {d + "/missing:" + d + "/a", d + "/a/git"},
      {d + "/noexec:" + d + "/b", d + "/b/git"},
      {d + "/missing", std::nullopt},
      {d + "/dir", std::nullopt},
      {"", std::nullopt},
      {"rel:" + d + "/a", "rel/git"},
      {".:" + d + "/a", "./git"},
      {":" + d + "/a", "./git"},
      {d + "/missing:", "./git"},
      {d + "/missing::" + d + "/a", "./git"},
  };
  fs::path old_cwd = fs::current_path();
  // Relative and empty entries resolve against "cwd", so "." and "" both find "./git".
  fs::current_path(dir_ / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindInPath("git", c.path.c_str()), c.want);
  }
  // A null list, as when PATH is unset, finds nothing.
  EXPECT_EQ(FindInPath("git", nullptr), std::nullopt);
  fs::current_path(old_cwd);
}

}  // namespace
}  // namespace gitcmt
