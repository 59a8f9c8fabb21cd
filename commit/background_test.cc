// SPDX-License-Identifier: MIT
#include "commit/background.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "commit/spawn.h"

namespace gitcmt {
namespace {

size_t OpenFds() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// Waits, a few seconds at most, for `work` to hand over its text.
std::optional<std::string> WaitFor(BackgroundWork& work) {
  for (int i = 0; i < 1000 && work.Pending(); ++i) {
    if (std::optional<std::string> text = work.TakeIfDone()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Whether process `pid` has ended (gone, or a zombie left to its reaper).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && line.substr(paren + 2, 1) == "Z";
}

TEST(BackgroundWork, HandsOverTheTextOnceAndLeavesNoFd) {
  const size_t fds = OpenFds();
  {
    // More than a pipe holds, with a NUL byte in it.
    const std::string big =
        std::string("text\0", 5) + std::string(size_t{300} * 1024, 'x');
    BackgroundWork work([&big] { return std::string(big); });
    std::optional<std::string> text = WaitFor(work);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, big);
    EXPECT_EQ(work.TakeIfDone(), std::nullopt);
  }
  EXPECT_EQ(OpenFds(), fds);
}

TEST(BackgroundWork, AFailedWorkGivesNothing) {
  BackgroundWork work([]() -> std::string { throw std::runtime_error("x"); });
  EXPECT_EQ(WaitFor(work), std::nullopt);
  EXPECT_FALSE(work.Pending());
}

TEST(BackgroundWork, StopEndsTheChildAndWhatItRuns) {
  const size_t fds = OpenFds();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    BackgroundWork work([&ends] {
      // A program of the child's, which tells its number and waits long.
      RunResult run = RunCaptured(
          "/bin/sh",
          {"sh", "-c",
           "echo $$ >&" + std::to_string(ends[1]) + "; exec sleep 30"});
      return std::string("late");
    });
    close(ends[1]);
    char buffer[32] = {};
    ASSERT_GT(read(ends[0], buffer, sizeof buffer - 1), 0);
    close(ends[0]);
    const pid_t sleeper = std::stoi(buffer);
    EXPECT_EQ(work.TakeIfDone(), std::nullopt);
    EXPECT_TRUE(work.Pending());
    work.Stop();
    EXPECT_FALSE(work.Pending());
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = Ended(sleeper);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(work.TakeIfDone(), std::nullopt);
  }
  EXPECT_EQ(OpenFds(), fds);
}

}  // namespace
}  // namespace gitcmt
