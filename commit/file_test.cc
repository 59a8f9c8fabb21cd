// SPDX-License-Identifier: MIT
#include "commit/file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

RandomSource Sequence(std::vector<uint32_t> values) {
  // Yields the values in order, then repeats the last one; {1, 2} gives 1, 2, 2, and so on. The
  // mutable lambda keeps its own index.
  return [values, i = size_t{0}]() mutable {
    return values[std::min(i++, values.size() - 1)];
  };
}

TEST_F(ScratchDirTest, TempFileIsPrivateAndRemoved) {
  // A umask of 0777 would strip every bit from the creation mode; the test checks that fchmod
  // restores 0600.
  mode_t old_umask = umask(0777);
  TempFile file;
  std::optional<Failure> failure = file.Create(dir_.string(), Sequence({42}));
  // Restored before any assertion can return from the test.
  umask(old_umask);
  ASSERT_FALSE(failure) << failure->text;
  // The default prefix "git_commit_" followed by the single draw, 42.
  EXPECT_EQ(file.path(), (dir_ / "git_commit_42").string());
  struct stat info;
  ASSERT_EQ(stat(file.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  ASSERT_FALSE(file.Write("fix(a): b\n\n"));
  std::ifstream in(file.path());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "fix(a): b\n\n");

  file.Remove();
  EXPECT_TRUE(Entries().empty());
  file.Remove();  // once only
}

TEST_F(ScratchDirTest, TempFileDestructorRemoves) {
  {
    TempFile file;
    ASSERT_FALSE(file.Create(dir_.string(), SystemRandom));
    EXPECT_EQ(Entries().size(), 1u);
  }
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ScratchDirTest, TempFileJoinsDirectoryWithOneSlash) {
  TempFile file;
  // A trailing slash on the directory is not doubled.
  ASSERT_FALSE(file.Create(dir_.string() + "/", Sequence({7})));
  EXPECT_EQ(file.path(), dir_.string() + "/git_commit_7");
}

TEST_F(ScratchDirTest, TakenNamesBringNewNumbers) {
  // Read-only files that O_EXCL must refuse rather than open or overwrite.
  WriteFile(dir_ / "git_commit_1", "mine", fs::perms::owner_read);
  WriteFile(dir_ / "git_commit_2", "mine", fs::perms::owner_read);
  TempFile file;
  // 1, 2 and 1 again are taken, so the fourth draw, 3, is used.
  ASSERT_FALSE(file.Create(dir_.string(), Sequence({1, 2, 1, 3})));
  EXPECT_EQ(file.path(), (dir_ / "git_commit_3").string());
  std::ifstream kept(dir_ / "git_commit_1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
}

TEST_F(ScratchDirTest, GivesUpAfterTenThousandTakenNames) {
  WriteFile(dir_ / "git_commit_5", "", fs::perms::owner_read);
  int draws = 0;
  TempFile file;
  // Always 5, so every try meets EEXIST.
  std::optional<Failure> failure = file.Create(dir_.string(), [&] {
    ++draws;
    return 5u;
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "createtemp: \"" + dir_.string() + "/git_commit_*\": File exists");
  // One draw per try, and the attempt ends after exactly kMaxTries.
  EXPECT_EQ(draws, TempFile::kMaxTries);
  EXPECT_FALSE(file.exists());
}

TEST_F(ScratchDirTest, OtherCreationErrorsStopAtOnce) {
  int draws = 0;
  TempFile file;
  std::string missing = (dir_ / "missing").string();
  // The directory is missing, so open fails with ENOENT rather than EEXIST and the loop ends after
  // one draw.
  std::optional<Failure> failure = file.Create(missing, [&] {
    ++draws;
    return 9u;
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "open: \"" + missing +
                               "/git_commit_9\": No such file or directory");
  EXPECT_EQ(draws, 1);
}

TEST_F(ScratchDirTest, WriteFailureIsReported) {
  TempFile file;
  ASSERT_FALSE(file.Create(dir_.string(), Sequence({3})));
  // A file-size limit of zero makes every write fail with EFBIG.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit drops to zero; the hard limit stays, so the old limit can be set again.
  struct rlimit zero = {0, old_limit.rlim_max};
  // Ignoring SIGXFSZ makes the write fail with EFBIG instead of ending the test process.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &zero);
  std::optional<Failure> failure = file.Write("message");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(failure);
  // With no `shown` given, the failure names the temporary path itself.
  EXPECT_EQ(failure->text, "write: \"" + file.path() + "\": File too large");
}

TEST_F(ScratchDirTest, ReplaceFileWritesWholeFilesInPlace) {
  const std::string target = (dir_ / "KEPT").string();
  struct Case {
    std::string name;
    std::optional<std::string> before;
    std::string data;
  } cases[] = {
      {"new file", std::nullopt, "feat(ui): s\n\nCloses fix #1"},
      {"replaces an older one", "old text that is longer", "new"},
      {"empty data", "old", ""},
      {"NUL and invalid UTF-8", "x", std::string("a\0b\xff\n", 5)},
  };
  // With the umask at 0777 and old files made with every permission, the replaced file must still
  // end up 0600.
  mode_t old_umask = umask(0777);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    if (c.before) WriteFile(target, *c.before, fs::perms::all);
    std::optional<Failure> failure = ReplaceFile(target, c.data);
    ASSERT_FALSE(failure) << failure->text;
    EXPECT_EQ(ReadFile(target), c.data);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Only KEPT is left: no temporary file remains beside it.
    EXPECT_EQ(Entries(), std::vector<std::string>{"KEPT"});
  }
  umask(old_umask);
}

TEST_F(ScratchDirTest, ReplaceFileFailsWithoutTouchingTheOldFile) {
  const std::string target = (dir_ / "KEPT").string();
  WriteFile(target, "old", fs::perms::owner_read | fs::perms::owner_write);

  // A file-size limit of zero makes the write fail with EFBIG, after the
  // new file was made.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit zero = {0, old_limit.rlim_max};
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &zero);
  // The number 8 makes the file beside the target "KEPT.8".
  std::optional<Failure> failure = ReplaceFile(target, "new", Sequence({8}));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(failure);
  // Each failure names the file replaced, never the one beside it.
  EXPECT_EQ(failure->text, "write: \"" + target + "\": File too large");
  EXPECT_EQ(ReadFile(target), "old");
  // The file beside the target was removed after the failed write.
  EXPECT_EQ(Entries(), std::vector<std::string>{"KEPT"});

  // A directory in the way of the rename.
  const std::string dir_target = (dir_ / "DIR").string();
  // A directory with an entry in it at the target makes the rename fail.
  fs::create_directories(dir_ / "DIR" / "inside");
  failure = ReplaceFile(dir_target, "new", Sequence({9}));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "rename: \"" + dir_target + "\": Is a directory");
  EXPECT_TRUE(fs::is_directory(dir_target));

  // No directory to put it in.
  const std::string missing = (dir_ / "missing" / "KEPT").string();
  // The missing parent directory makes Create fail at its open.
  failure = ReplaceFile(missing, "new", Sequence({1}));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "open: \"" + missing + "\": No such file or directory");
  // Only KEPT and DIR remain in the scratch directory.
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(ScratchDirTest, ReadFileAndRemoveFile) {
  const fs::path path = dir_ / "f";
  EXPECT_EQ(ReadFile(path.string()), std::nullopt);
  // A directory gives no value either, through the failure of its open or of its read.
  EXPECT_EQ(ReadFile(dir_.string()), std::nullopt);
  // 200000 bytes span several 65536-byte reads, and the NUL in the middle checks that nothing
  // stops at it.
  std::string big(200000, 'x');
  big[100000] = '\0';
  WriteFile(path, big, fs::perms::owner_read);
  EXPECT_EQ(ReadFile(path.string()), big);
  RemoveFile(path.string());
  EXPECT_FALSE(fs::exists(path));
  RemoveFile(path.string());  // a missing file is no error
}

}  // namespace
}  // namespace gitcmt
