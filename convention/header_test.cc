// SPDX-License-Identifier: MIT
#include "convention/header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gitcmt {
namespace {

// A reading as "type|scope|subject", the scope shown as "-" without
// parentheses and a "!" after the type when breaking.
std::string Show(const Header& header) {
  return std::string(header.type) + (header.breaking ? "!" : "") + "|" +
         (header.scoped ? std::string(header.scope) : "-") + "|" +
         std::string(header.subject);
}

// Every reading of a line, shown.
std::vector<std::string> AllReadings(std::string_view line) {
  std::vector<std::string> shown;
  HeaderReadings readings(line);
  while (std::optional<Header> header = readings.Next()) {
    shown.push_back(Show(*header));
  }
  return shown;
}

TEST(HeaderReadings, EveryWayToReadTheLine) {
  struct Case {
    std::string line;
    std::vector<std::string> readings;
  };
  const Case cases[] = {
      {"feat(ui): add login", {"feat|ui|add login"}},
      {"feat(api)!: drop v1", {"feat!|api|drop v1"}},
      {"fix(核心): 增加 登录", {"fix|核心|增加 登录"}},
      {"chore(release):", {"chore|release|"}},
      {"chore(release)!:", {"chore!|release|"}},
      // Each ")" before ": " or "!: " may end the scope, in order.
      {"feat(a(b): x", {"feat|a(b|x"}},
      {"feat(a)b): x", {"feat|a)b|x"}},
      {"feat(a): b): c", {"feat|a|b): c", "feat|a): b|c"}},
      {"feat(x)!: y): s", {"feat!|x|y): s", "feat|x)!: y|s"}},
      // Nothing is judged: any type, empty or spaced parts.
      {"Feature (ui):  x", {"Feature |ui| x"}},
      {"(ui): x", {"|ui|x"}},
      {"feat(): x", {"feat||x"}},
      {"feat( ui ): x", {"feat| ui |x"}},
      // No scope: a ":" before any "(".
      {"feat: add login", {"feat|-|add login"}},
      {"feat!: drop v1", {"feat!|-|drop v1"}},
      {"Feat: x", {"Feat|-|x"}},
      {"feat: add (x): y", {"feat|-|add (x): y"}},
      {"feat:", {"feat|-|"}},
      {"build(deps): bump", {"build|deps|bump"}},
      // No reading at all.
      {"feat:no space", {}},
      {"feat(ui):no space", {}},
      {"feat(ui) missing colon", {}},
      {"feat(ui", {}},
      {"Merge branch 'x'", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(AllReadings(c.line), c.readings);
  }
}

TEST(ReadHeader, TheGeneralConvention) {
  struct Case {
    std::string line;
    std::optional<std::string> reading;  // as AllReadings shows it
  };
  const Case cases[] = {
      {"feat: add login", "feat|-|add login"},
      {"feat!: drop v1", "feat!|-|drop v1"},
      {"Feat(UI): x", "Feat|UI|x"},
      {"ci: cache", "ci|-|cache"},
      {"build(deps): bump x (#12)", "build|deps|bump x (#12)"},
      {"my-type_2(a b): s", "my-type_2|a b|s"},
      // A scope typed with "): " in it: the tidy reading first.
      {"feat(a ): b): c", "feat|a ): b|c"},
      {"feat(a): b): c", "feat|a|b): c"},
      // Outside the grammar.
      {"feat(): x", std::nullopt},
      {"feat( ): x", std::nullopt},
      {"feat: ", std::nullopt},
      {"feat:", std::nullopt},
      {"Feature (ui): x", std::nullopt},
      {"my feat: x", std::nullopt},
      {"类型: x", std::nullopt},
      {"update readme", std::nullopt},
      {": x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<Header> header = ReadHeader(c.line);
    EXPECT_EQ(header ? std::optional<std::string>(Show(*header)) : std::nullopt,
              c.reading);
  }
}

// A header of a megabyte with a reading at every ")" is read in one pass:
// well inside the test's time limit, where a reading at a time took
// minutes.
TEST(ReadHeader, AHugeHeaderWithManyReadingsIsReadInOnePass) {
  std::string line = "feat(";
  while (line.size() < (size_t{1} << 20)) line += " ): ";
  size_t count = 0;
  HeaderReadings readings(line);
  while (readings.Next()) ++count;
  EXPECT_EQ(count, (line.size() - 5) / 4);
  // The first scope is white space only; the second reading is the first
  // in the grammar, though not as tidy as the dialogue writes.
  std::optional<Header> first = ReadHeader(line);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->scope, " ):  ");
}

}  // namespace
}  // namespace gitcmt
