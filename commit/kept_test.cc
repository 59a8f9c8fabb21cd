// SPDX-License-Identifier: MIT
#include "commit/kept.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

TEST(KeptMessagePath, JoinsWithOneSlash) {
  EXPECT_EQ(KeptMessagePath(".git"), ".git/CMT_EDITMSG");
  EXPECT_EQ(KeptMessagePath("/r/.git/worktrees/w/"),
            "/r/.git/worktrees/w/CMT_EDITMSG");
}

// Kept, read back, replaced, then forgotten: the bytes as they were given,
// a notice that names the file, and nothing else left in the directory.
TEST_F(ScratchDirTest, KeepReadAndForget) {
  const std::string dir = dir_.string();
  const std::string path = dir + "/CMT_EDITMSG";
  const std::string notice =
      "提交信息已保存在 \"" + path + "\"，用 git cmt -retry 重新提交\n";
  EXPECT_EQ(ReadKeptMessage(dir), std::nullopt);
  for (const std::string& message :
       {std::string("feat(ui): s\n\nCloses fix #1"),
        std::string("fix(a\0b): \xff\n\n", 13)}) {
    SCOPED_TRACE(message);
    std::ostringstream err;
    EXPECT_TRUE(KeepMessage(message, dir, err));
    EXPECT_EQ(err.str(), notice);
    EXPECT_EQ(ReadKeptMessage(dir), message);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"CMT_EDITMSG"});
  }
  ForgetKeptMessage(dir);
  EXPECT_TRUE(Entries().empty());
  ForgetKeptMessage(dir);  // nothing kept is no error
}

// Where it cannot be kept, the reason and the whole message go to the
// error stream, with a line feed after a message that has none.
TEST_F(ScratchDirTest, WhatCannotBeKeptIsShown) {
  const std::string missing = (dir_ / "missing").string();
  struct Case {
    std::string message;
    std::string tail;
  } cases[] = {
      {"feat(ui): s\n\nCloses fix #1", "feat(ui): s\n\nCloses fix #1\n"},
      {"feat(ui): s\n\n", "feat(ui): s\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream err;
    EXPECT_FALSE(KeepMessage(c.message, missing, err));
    EXPECT_EQ(err.str(), "未能保存提交信息（open: \"" + missing +
                             "/CMT_EDITMSG\": No such file or "
                             "directory），提交信息如下：\n" +
                             c.tail);
  }
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace gitcmt
