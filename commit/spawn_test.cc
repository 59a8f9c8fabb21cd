// SPDX-License-Identifier: MIT
#include "commit/spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

// Both streams share one pipe, so the lines arrive in the order the shell wrote them, whichever
// stream each went to; the exit status 7 comes back in `status`, with `signal` left at 0.
TEST(RunCaptured, KeepsBothStreamsInOrder) {
  RunResult run = RunCaptured(
      "/bin/sh",
      {"sh", "-c", "echo 1; echo 2 >&2; echo 3; echo 4 >&2; exit 7"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.output, "1\n2\n3\n4\n");
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.signal, 0);
}

// SIGINT ignored and SIGTERM blocked for its lifetime, as a shell may
// start the tool: what a child must not inherit.
class SignalsLeftAsAShellMay {
 public:
  // Ignores SIGINT and blocks SIGTERM in this process, keeping the old handler and the old mask so
  // that the destructor can put both back.
  SignalsLeftAsAShellMay() : old_int_(signal(SIGINT, SIG_IGN)) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
  }
  SignalsLeftAsAShellMay(const SignalsLeftAsAShellMay&) = delete;
  SignalsLeftAsAShellMay& operator=(const SignalsLeftAsAShellMay&) = delete;
  // Puts back the mask first and the handler second, the reverse of the order in which the
  // constructor changed them.
  ~SignalsLeftAsAShellMay() {
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    signal(SIGINT, old_int_);
  }

 private:
  sighandler_t old_int_;
  sigset_t old_mask_{};
};

// `cat` on /dev/null prints nothing, so the output starts with readlink's answer for fd 0; the
// grep lines show the child's own blocked and ignored sets, which must be all zeros although the
// test ignores SIGINT and blocks SIGTERM around the call.
TEST(RunCaptured, ChildGetsNullInputAndCleanSignals) {
  // Even with signals ignored and blocked here, the child starts clean.
  RunResult run;
  {
    // The guard lives only for the call, so the test's own signal state is back before the
    // assertions run.
    const SignalsLeftAsAShellMay signals;
    run = RunCaptured(
        "/bin/sh",
        {"sh", "-c",
         // exec: a shell waiting for a child may block signals meanwhile.
         "cat; readlink /proc/self/fd/0; "
         "exec grep -E '^Sig(Blk|Ign)' /proc/self/status"});
  }
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(
      run.output,
      "/dev/null\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// RunAttached gives no output, so the child writes what it sees into a file, and the test compares
// that with its own fd 0 and fd 1 read through /proc.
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

  // `kill -TERM $$` ends the shell by SIGTERM, which must come back in `signal`, not as an exit
  // status.
  run = RunAttached("/bin/sh", {"sh", "-c", "kill -TERM $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGTERM);
}

// Output written before the signal is still captured, and the signal that ended the shell is told.
TEST(RunCaptured, ReportsSignalDeath) {
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "echo x; kill -SEGV $$"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_EQ(run.output, "x\n");
}

TEST(RunCaptured, SeesExitStatusWithChildSignalIgnored) {
  // With SIGCHLD ignored, POSIX lets the system reap children by itself, so this checks that the
  // status 3 is still seen; the old disposition is put back at once so that later tests keep it.
  auto old = signal(SIGCHLD, SIG_IGN);
  RunResult run = RunCaptured("/bin/sh", {"sh", "-c", "exit 3"});
  signal(SIGCHLD, old);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.status, 3);
}

// The file may be executed but has no `#!` line and no executable format, so exec fails with
// ENOEXEC; the text follows SystemFailure's form with the operation "exec".
TEST_F(ScratchDirTest, ReportsProgramsThatCannotStart) {
  WriteFile(dir_ / "noformat", "no shebang here\n", fs::perms::owner_all);
  RunResult run = RunCaptured((dir_ / "noformat").string(), {"noformat"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "noformat").string() +
                                   "\": Exec format error");

  // A path that does not exist makes exec fail with ENOENT, told in the same form.
  run = RunCaptured((dir_ / "missing").string(), {"missing"});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text, "exec: \"" + (dir_ / "missing").string() +
                                   "\": No such file or directory");
}

// Opening a FIFO to write blocks until a reader opens it, so the writer can end only once the
// reader has started; finishing the reader first shows that the runs need not be finished in the
// order they were started.
TEST_F(ScratchDirTest, CapturedRunsGoOnTogetherAndFinishInEitherOrder) {
  // The writer waits for a reader of the FIFO: it can end only when both
  // run at once.
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (bool at_once : {false, true}) {
    CapturedRun writer;
    CapturedRun reader;
    ASSERT_FALSE(writer.Start("/bin/sh", {"sh", "-c", "echo a > \"$0\"", fifo},
                              -1, at_once));
    // The reader always takes the opposite `at_once` to the writer, so each mode is tried on both
    // sides over the two rounds.
    ASSERT_FALSE(reader.Start("/bin/cat", {"cat", fifo}, -1, !at_once));
    RunResult read = reader.Finish(1000);
    RunResult written = writer.Finish(1000);
    ASSERT_FALSE(read.failure);
    ASSERT_FALSE(written.failure);
    EXPECT_EQ(read.output, "a\n");
    EXPECT_EQ(written.status, 0);
    // Finish must leave the run no longer `Running`.
    EXPECT_FALSE(writer.Running());
  }
}

TEST_F(ScratchDirTest,
       ARunStartedAtOnceStartsCleanAndTellsWhenFinishedThatItCannotRun) {
  // Our standard input, whatever the tests run with, is a pipe with
  // something in it, which the child must not see.
  int input[2];
  // The test's stdin becomes a pipe holding "ours\n"; a child that inherited fd 0 would print it
  // through `cat`, so output that starts with "/dev/null" shows it did not.
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "ours\n", 5), 5);
  close(input[1]);
  // fd 0 is saved and put back right after Start; even with `at_once` this cannot reach the child,
  // which has its own descriptor table from the fork on.
  const int saved_input = dup(STDIN_FILENO);
  dup2(input[0], STDIN_FILENO);
  close(input[0]);
  CapturedRun run;
  std::optional<Failure> failure;
  {
    const SignalsLeftAsAShellMay signals;
    failure = run.Start("/bin/sh",
                        {"sh", "-c",
                         "cat; readlink /proc/self/fd/0; "
                         "exec grep -E '^Sig(Blk|Ign)' /proc/self/status"},
                        -1, true);
  }
  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
  ASSERT_FALSE(failure);
  RunResult result = run.Finish(1000);
  ASSERT_FALSE(result.failure);
  EXPECT_EQ(
      result.output,
      "/dev/null\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  // Straight from the fork, with no shell between that could reset the
  // mask: nothing blocked, nothing ignored.
  CapturedRun grep;
  {
    const SignalsLeftAsAShellMay signals;
    // grep is run with no shell in between, so the sets it prints are the ones the child got from
    // the fork and exec.
    failure = grep.Start("/bin/grep",
                         {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"},
                         -1, true);
  }
  ASSERT_FALSE(failure);
  result = grep.Finish(1000);
  ASSERT_FALSE(result.failure);
  EXPECT_EQ(result.output,
            "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  // With `at_once`, Start succeeds for a program that does not exist; the exec error comes back
  // only through Finish, with the same text RunCaptured gives.
  CapturedRun missing;
  ASSERT_FALSE(
      missing.Start((dir_ / "missing").string(), {"missing"}, -1, true));
  result = missing.Finish(1000);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->text, "exec: \"" + (dir_ / "missing").string() +
                                      "\": No such file or directory");
}

// `signal` returns the disposition it replaces, so getting SIG_IGN back shows that the two
// overlapping runs, one started at once and one not, left SIGCHLD as they found it.
TEST(CapturedRun, OverlappingRunsPutSigchldBackAsTheyFoundIt) {
  auto old_child = signal(SIGCHLD, SIG_IGN);
  {
    CapturedRun first;
    CapturedRun second;
    ASSERT_FALSE(first.Start("/bin/true", {"true"}, -1, true));
    ASSERT_FALSE(second.Start("/bin/true", {"true"}, -1, false));
    EXPECT_EQ(first.Finish(1000).status, 0);
    EXPECT_EQ(second.Finish(1000).status, 0);
  }
  EXPECT_EQ(signal(SIGCHLD, old_child), SIG_IGN);
}

// Each run is destroyed without Finish; waitpid(-1, WNOHANG) failing with ECHILD then shows that
// no child is left, neither running nor unreaped.
TEST(CapturedRun, OneNotFinishedIsKilledAndReaped) {
  for (bool at_once : {false, true}) {
    {
      // It would never end by itself: without the kill, this test hangs.
      CapturedRun run;
      ASSERT_FALSE(run.Start("/bin/sleep", {"sleep", "infinity"}, -1, at_once));
      EXPECT_TRUE(run.Running());
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
}  // namespace gitcmt
