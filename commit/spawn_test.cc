// SPDX-License-Identifier: MIT
#include "commit/spawn.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

TEST(RunCaptured, KeepsBothStreamsInOrder) {
  RunResult run = RunCaptured(
      "/bin/sh",
      {"sh", "-c", "echo 1; echo 2 >&2; echo 3; echo 4 >&2; exit 7"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.output, "1\n2\n3\n4\n");
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.signal, 0);
}

TEST(RunCaptured, ChildGetsNullInputAndCleanSignals) {
  // Even with signals ignored and blocked here, the child starts clean.
  auto old_int = signal(SIGINT, SIG_IGN);
  sigset_t block;
  sigset_t old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  RunResult run = RunCaptured(
      "/bin/sh",
      {"sh", "-c",
       // exec: a shell waiting for a child may block signals meanwhile.
       "cat; readlink /proc/self/fd/0; "
       "exec grep -E '^Sig(Blk|Ign)' /proc/self/status"});
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  signal(SIGINT, old_int);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(
      run.output,
      "/dev/null\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(RunAttached, SharesOurStreamsAndTellsHowTheChildEnded) {
  // The child's standard input and output are the test's own: the same
  // files, seen through /proc.
  std::string ours = std::filesystem::read_symlink("/proc/self/fd/0").string() +
                     "\n" +
                     std::filesystem::read_symlink("/proc/self/fd/1").string();
  std::string probe = testing::TempDir() + "/attached";
  RunResult run = RunAttached(
      "/bin/sh", {"sh", "-c",
                  "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); "
                  "printf '%s\\n' \"$a\" \"$b\" > '" +
                      probe + "'; exit 5"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.output, "");
  std::ifstream seen(probe);
  std::string first;
  std::string second;
  std::getline(seen, first);
  std::getline(seen, second);
  EXPECT_EQ(first + "\n" + second, ours);

  run = RunAttached("/bin/sh", {"sh", "-c", "kill -TERM $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGTERM);
}

TEST(RunCaptured, ReportsSignalDeath) {
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "echo x; kill -SEGV $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_EQ(run.output, "x\n");
}

TEST(RunCaptured, SeesExitStatusWithChildSignalIgnored) {
  auto old = signal(SIGCHLD, SIG_IGN);
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "exit 3"});
  signal(SIGCHLD, old);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.status, 3);
}

TEST_F(ScratchDirTest, ReportsProgramsThatCannotStart) {
  WriteFile(dir_ / "noformat", "no shebang here\n", fs::perms::owner_all);
  RunResult run = RunCaptured((dir_ / "noformat").string(), {"noformat"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "noformat").string() +
                                   "\": Exec format error");

  run = RunCaptured((dir_ / "missing").string(), {"missing"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "missing").string() +
                                   "\": No such file or directory");
}

}  // namespace
}  // namespace gitcmt
