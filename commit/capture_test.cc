// SPDX-License-Identifier: MIT
#include "commit/capture.h"

#include <gtest/gtest.h>

#include <string>

#include "commit/spawn.h"

namespace gitcmt {
namespace {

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
  RunResult run =
      RunCaptured("/bin/sh", {"sh", "-c",
                              "head -c 5000000 /dev/zero; head -c 3000000 "
                              "/dev/zero >&2"});
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(run.output.size(), 8000000u);
}

}  // namespace
}  // namespace gitcmt
