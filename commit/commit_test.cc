// SPDX-License-Identifier: MIT
#include "commit/commit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

TEST(GitArguments, Order) {
  using Args = std::vector<std::string>;
  // Amend and sign are set in turn; "--amend" always comes before "-S", and both come before "-F"
  // and its path.
  EXPECT_EQ(GitArguments("/t/m", false, false), (Args{"commit", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", true, false),
            (Args{"commit", "--amend", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", false, true),
            (Args{"commit", "-S", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments("/t/m", true, true),
            (Args{"commit", "--amend", "-S", "-F", "/t/m"}));
  // Extra arguments follow the path unchanged, and "src/a b.c" stays one argument with its space.
  const Args extra = {"-a", "--", "src/a b.c"};
  EXPECT_EQ(GitArguments("/t/m", false, true, extra),
            (Args{"commit", "-S", "-F", "/t/m", "-a", "--", "src/a b.c"}));
}

}  // namespace
}  // namespace gitcmt
