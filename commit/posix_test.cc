// SPDX-License-Identifier: MIT
#include "commit/posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

// A fresh directory for each test, removed afterwards.
class PosixTest : public testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place inside the string's own buffer, so pattern names
  // the directory it created. A null return stops SetUp before dir_ is set.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "git-cmt-test-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Permissions are set only after the text is written, so a read-only mode such as owner_read
  // cannot block the write.
  static void WriteFile(const fs::path& path, const std::string& text,
                        fs::perms perms) {
    std::ofstream(path) << text;
    fs::permissions(path, perms);
  }

  // Lists the names directly inside dir_, without recursing. The tests use it to check that no
  // file is left behind.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  fs::path dir_;
};

// Yields the given values in turn, then repeats the last one forever: {1, 2, 1, 3} gives 1, 2, 1,
// 3, 3, and so on.
RandomSource Sequence(std::vector<uint32_t> values) {
  return [values, i = size_t{0}]() mutable {
    return values[std::min(i++, values.size() - 1)];
  };
}

TEST_F(PosixTest, TempFileIsPrivateAndRemoved) {
  // Under umask 0777 a file created by open() alone would get no permission bits, so the expected
  // 0600 shows that Create sets the mode itself. The umask is restored before the asserts, so a
  // failing test does not leave it changed.
  mode_t old_umask = umask(0777);
  TempFile file;
  std::optional<Failure> failure = file.Create(dir_.string(), Sequence({42}));
  umask(old_umask);
  ASSERT_FALSE(failure) << failure->text;
  // The name is the directory, "/git_commit_" and the drawn number: a draw of 42 gives
  // git_commit_42.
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
  // A second Remove must do nothing and must not fail.
  file.Remove();  // once only
}

TEST_F(PosixTest, TempFileDestructorRemoves) {
  {
    TempFile file;
    ASSERT_FALSE(file.Create(dir_.string(), SystemRandom));
    EXPECT_EQ(Entries().size(), 1u);
  }
  EXPECT_TRUE(Entries().empty());
}

// A directory given with a trailing slash still gets exactly one slash before the name.
TEST_F(PosixTest, TempFileJoinsDirectoryWithOneSlash) {
  TempFile file;
  ASSERT_FALSE(file.Create(dir_.string() + "/", Sequence({7})));
  EXPECT_EQ(file.path(), dir_.string() + "/git_commit_7");
}

// Draws 1 and 2 hit files that already exist, 1 hits one again, and 3 is free. The kept "mine"
// text shows that an existing file is never opened over.
TEST_F(PosixTest, TakenNamesBringNewNumbers) {
  WriteFile(dir_ / "git_commit_1", "mine", fs::perms::owner_read);
  WriteFile(dir_ / "git_commit_2", "mine", fs::perms::owner_read);
  TempFile file;
  ASSERT_FALSE(file.Create(dir_.string(), Sequence({1, 2, 1, 3})));
  EXPECT_EQ(file.path(), (dir_ / "git_commit_3").string());
  std::ifstream kept(dir_ / "git_commit_1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
}

// A source that always returns 5 hits git_commit_5 on every draw. Create stops after exactly
// kMaxTries draws, reports the pattern with * and the EEXIST text, and leaves no file.
TEST_F(PosixTest, GivesUpAfterTenThousandTakenNames) {
  WriteFile(dir_ / "git_commit_5", "", fs::perms::owner_read);
  int draws = 0;
  TempFile file;
  std::optional<Failure> failure = file.Create(dir_.string(), [&] {
    ++draws;
    return 5u;
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "createtemp: \"" + dir_.string() + "/git_commit_*\": File exists");
  EXPECT_EQ(draws, TempFile::kMaxTries);
  EXPECT_FALSE(file.exists());
}

// A missing directory gives ENOENT rather than EEXIST, and any error other than a taken name ends
// Create after the first draw.
TEST_F(PosixTest, OtherCreationErrorsStopAtOnce) {
  int draws = 0;
  TempFile file;
  std::string missing = (dir_ / "missing").string();
  std::optional<Failure> failure = file.Create(missing, [&] {
    ++draws;
    return 9u;
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "open: \"" + missing +
                               "/git_commit_9\": No such file or directory");
  EXPECT_EQ(draws, 1);
}

TEST_F(PosixTest, WriteFailureIsReported) {
  TempFile file;
  ASSERT_FALSE(file.Create(dir_.string(), Sequence({3})));
  // A file-size limit of zero makes every write fail with EFBIG.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit zero = {0, old_limit.rlim_max};
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &zero);
  std::optional<Failure> failure = file.Write("message");
  // Limit and handler are restored before the asserts, so a failure cannot leave them in place.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "write: \"" + file.path() + "\": File too large");
}

TEST_F(PosixTest, FindInPath) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  fs::create_directories(dir_ / "dir" / "git");
  fs::create_directories(dir_ / "cwd" / "rel");
  WriteFile(dir_ / "a" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  WriteFile(dir_ / "b" / "git", "#!/bin/sh\n", fs::perms::owner_all);
  fs::create_directories(dir_ / "noexec");
  WriteFile(dir_ / "noexec" / "git", "#!/bin/sh\n",
            fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(dir_ / "cwd" / "git", "#!/bin/sh\n", fs::perms::owner_all);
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
  // The current directory is shared by the whole process. EXPECT failures do not return early, so
  // the restore further down always runs.
  fs::current_path(dir_ / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindInPath("git", c.path.c_str()), c.want);
  }
  // A null PATH value finds nothing, like an empty one.
  EXPECT_EQ(FindInPath("git", nullptr), std::nullopt);
  fs::current_path(old_cwd);
}

TEST(RunCaptured, KeepsBothStreamsInOrder) {
  // Both streams go into one pipe, so the lines keep the order in which they were written. Exit
  // code 7 shows up as status, with signal 0.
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
  // cat reads /dev/null and ends at once; readlink shows the child's fd 0. Both masks read all
  // zero even though this process ignores SIGINT and blocks SIGTERM.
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
  // The child's streams are not captured, so it reports its fd targets through a probe file, and
  // output stays empty.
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

  // The shell kills itself with SIGTERM, which must come back as signal rather than status.
  run = RunAttached("/bin/sh", {"sh", "-c", "kill -TERM $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGTERM);
}

TEST(RunCaptured, ReportsSignalDeath) {
  // Output written before the signal death is still captured.
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "echo x; kill -SEGV $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_EQ(run.output, "x\n");
}

TEST(RunCaptured, SeesExitStatusWithChildSignalIgnored) {
  // With SIGCHLD ignored, the kernel would reap the child on its own. The run holds SIGCHLD at its
  // default meanwhile, so exit status 3 can still be read.
  auto old = signal(SIGCHLD, SIG_IGN);
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "exit 3"});
  signal(SIGCHLD, old);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.status, 3);
}

TEST_F(PosixTest, ReportsProgramsThatCannotStart) {
  WriteFile(dir_ / "noformat", "no shebang here\n", fs::perms::owner_all);
  // A file without a shebang fails with ENOEXEC and a missing one with ENOENT; each is reported as
  // a failure in the form exec: "path": reason.
  RunResult run = RunCaptured((dir_ / "noformat").string(), {"noformat"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "noformat").string() +
                                   "\": Exec format error");

  run = RunCaptured((dir_ / "missing").string(), {"missing"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "missing").string() +
                                   "\": No such file or directory");
}

TEST(RunCaptured, DoesNotWaitForWhatTheChildLeftBehind) {
  // The background sleep keeps the pipe open long after the shell is gone;
  // the run ends once the linger time has passed, with the shell's output.
  RunResult run = RunCaptured(
      "/bin/sh", {"sh", "-c", "sleep 30 & echo started; exit 0"}, 200);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "started\n");
}

TEST(RunCaptured, KillsAProgramThatOutlivesItsTime) {
  // exec: the shell itself is the one that sleeps and gets killed.
  RunResult run = RunCaptured(
      "/bin/sh", {"sh", "-c", "echo started; exec sleep 30"}, 1000, 100);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(run.output, "started\n");

  run = RunCaptured("/bin/sh", {"sh", "-c", "echo quick; exit 4"}, 1000, 5000);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output, "quick\n");
}

TEST(RunCaptured, ReadsLargeOutputWhole) {
  // 8,000,000 bytes is far more than a pipe holds, so reading has to go on while the child runs.
  // Otherwise the child would block on a full pipe and the run would never end.
  RunResult run =
      RunCaptured("/bin/sh", {"sh", "-c",
                              "head -c 5000000 /dev/zero; head -c 3000000 "
                              "/dev/zero >&2"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.output.size(), 8000000u);
}

}  // namespace
}  // namespace gitcmt
