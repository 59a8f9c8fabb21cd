// SPDX-License-Identifier: MIT
// A test fixture for the platform calls: a fresh directory for each test,
// removed afterwards.
#ifndef COMMIT_SCRATCH_DIR_TEST_H_
#define COMMIT_SCRATCH_DIR_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gitcmt {

// A fixture shared by the platform tests. SetUp makes a fresh private directory with mkdtemp, and
// TearDown removes it with everything inside, so a test may leave files behind without harm.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "git-cmt-test-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void WriteFile(const std::filesystem::path& path,
                        const std::string& text, std::filesystem::perms perms) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, perms);
  }

  // Returns the whole file byte for byte, or an empty string when it cannot be opened.
  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Lists only the names directly inside dir_, without recursing. An empty result means nothing
  // was left behind.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  std::filesystem::path dir_;
};

}  // namespace gitcmt

#endif  // COMMIT_SCRATCH_DIR_TEST_H_
