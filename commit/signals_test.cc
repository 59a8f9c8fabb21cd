// SPDX-License-Identifier: MIT
#include "commit/signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "commit/file.h"
#include "commit/scratch_dir_test.h"

namespace gitcmt {
namespace {

// In a child process: a guarded temporary file exists and `signal` arrives.
// The file goes, and the process ends by that signal.
TEST_F(ScratchDirTest, SignalRemovesTheGuardedFileAndEndsTheProcess) {
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Defaults first: the test runner may have been started with some of
      // them ignored, which the scope would respect.
      std::signal(signal, SIG_DFL);
      SignalScope scope;
      TempFile file;
      if (file.Create(dir_.string(), SystemRandom)) _exit(100);
      raise(signal);
      _exit(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(Entries().empty());
  }
}

TEST(SignalScope, RestoresWhatItFound) {
  auto old = std::signal(SIGHUP, SIG_IGN);
  {
    SignalScope scope;
    struct sigaction seen = {};
    sigaction(SIGHUP, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, SIG_IGN);  // an ignored signal stays so
  }
  std::signal(SIGHUP, SIG_DFL);
  {
    SignalScope scope;
    struct sigaction seen = {};
    sigaction(SIGHUP, nullptr, &seen);
    EXPECT_NE(seen.sa_handler, SIG_DFL);
  }
  struct sigaction after = {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  std::signal(SIGHUP, old);
}

}  // namespace
}  // namespace gitcmt
