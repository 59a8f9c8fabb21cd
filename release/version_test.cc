// SPDX-License-Identifier: MIT
#include "release/version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gitcmt {
namespace {

// A name that does not parse fails the test here, but a default Version is still returned so the
// caller can go on.
Version Parsed(const std::string& name) {
  std::optional<Version> v = ParseVersionTag(name);
  EXPECT_TRUE(v.has_value()) << name;
  return v.value_or(Version{});
}

// The cases show that an identifier may be just "-". Leading zeros are allowed in an alphanumeric
// pre-release identifier ("00a") and in build identifiers ("001"). The largest 64-bit number is
// read whole.
TEST(ParseVersionTag, ReadsTheParts) {
  struct Case {
    std::string name;
    std::string prefix;
    uint64_t major, minor, patch;
    std::string prerelease, build;
  } cases[] = {
      {"v1.2.3", "v", 1, 2, 3, "", ""},
      {"1.2.3", "", 1, 2, 3, "", ""},
      {"0.0.0", "", 0, 0, 0, "", ""},
      {"v0.10.0", "v", 0, 10, 0, "", ""},
      {"v2.0.0-rc.1", "v", 2, 0, 0, "rc.1", ""},
      {"v2.0.0+build.5", "v", 2, 0, 0, "", "build.5"},
      {"1.0.0-alpha-1.0+sha.0a1-b", "", 1, 0, 0, "alpha-1.0", "sha.0a1-b"},
      {"1.0.0--", "", 1, 0, 0, "-", ""},
      {"1.0.0-0", "", 1, 0, 0, "0", ""},
      {"1.0.0-0a.00a", "", 1, 0, 0, "0a.00a", ""},
      {"1.0.0+001", "", 1, 0, 0, "", "001"},
      {"18446744073709551615.0.1", "", UINT64_MAX, 0, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Version> v = ParseVersionTag(c.name);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->prefix, c.prefix);
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->prerelease, c.prerelease);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->Stable(), c.prerelease.empty());
    // Name must give back the exact name, so parsing loses nothing: the "v" or its absence, and
    // both the pre-release and build parts.
    EXPECT_EQ(v->Name(), c.name);
  }
}

// Among these, 18446744073709551616 is one more than UINT64_MAX, and the other two long numbers
// also overflow 64 bits. "-01" and "rc.01" are numeric identifiers with leading zeros, and "V" in
// capitals is no prefix.
TEST(ParseVersionTag, RejectsWhatIsNotAVersion) {
  const char* names[] = {
      "",
      "v",
      "V1.2.3",
      "vv1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "release-1.2.3",
      "1.2",
      "1.2.3.4",
      "1..3",
      ".1.2.3",
      "1.2.3.",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1.2.3-01",
      "1.2.3-rc.01",
      "1.2.3-",
      "1.2.3-a..b",
      "1.2.3-a.",
      "1.2.3-.a",
      "1.2.3+",
      "1.2.3+a..b",
      "1.2.3-+b",
      "1.2.3+a+b",
      "1.2.3-a_b",
      "1.2.3-ä",
      "-1.2.3",
      "+1.2.3",
      "1.2.x",
      "1.2.-3",
      "18446744073709551616.0.0",
      "0.99999999999999999999.0",
      "0.0.184467440737095516150",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseVersionTag(name).has_value());
  }
}

// The pairs show the rules at work. 9 comes before 10 as numbers, 10 before "A" (numeric below
// alphanumeric), "A" before "alpha", and "alpha" before "alpha.1" (a shorter list it begins). Also
// "0.9.0" comes before "v0.10.0" whatever the prefix.
TEST(ComparePrecedence, OrdersVersions) {
  // Each name precedes the next one.
  const std::vector<std::string> ordered = {
      "0.9.0",
      "v0.10.0",
      "1.0.0-0",
      "1.0.0-9",
      "1.0.0-10",
      "1.0.0-A",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",
      "1.0.1",
      "1.1.0",
      "1.10.0",
      "2.0.0",
      "10.0.0",
      "18446744073709551615.0.0",
  };
  // Every ordered pair is compared, each name with itself too, so both signs and 0 are checked.
  for (size_t i = 0; i < ordered.size(); ++i) {
    for (size_t j = 0; j < ordered.size(); ++j) {
      SCOPED_TRACE(ordered[i] + " vs " + ordered[j]);
      const int c = ComparePrecedence(Parsed(ordered[i]), Parsed(ordered[j]));
      const int want = i < j ? -1 : i > j ? 1 : 0;
      // ComparePrecedence promises only a sign, so the result is folded to -1, 0 or 1 before
      // comparing.
      EXPECT_EQ((c > 0) - (c < 0), want);
    }
  }
}

// Each pair differs only in prefix or build and must compare equal.
TEST(ComparePrecedence, IgnoresPrefixAndBuild) {
  const char* same[][2] = {
      {"v1.2.3", "1.2.3"},
      {"1.2.3+a", "1.2.3+b"},
      {"v1.2.3-rc.1+x", "1.2.3-rc.1"},
  };
  for (const auto& pair : same) {
    SCOPED_TRACE(std::string(pair[0]) + " vs " + pair[1]);
    EXPECT_EQ(ComparePrecedence(Parsed(pair[0]), Parsed(pair[1])), 0);
  }
}

// While the major number is 0, kMajor acts as kMinor: v0.9.3 goes to v0.10.0, and 0.0.0 goes to
// 0.1.0. A pre-release or build part on the base is dropped.
TEST(NextVersion, RaisesOneNumber) {
  struct Case {
    std::string base;
    Bump bump;
    std::string want;
  } cases[] = {
      {"v1.2.3", Bump::kPatch, "v1.2.4"},
      {"v1.2.3", Bump::kMinor, "v1.3.0"},
      {"v1.2.3", Bump::kMajor, "v2.0.0"},
      {"1.2.3", Bump::kMajor, "2.0.0"},
      {"v0.9.3", Bump::kMajor, "v0.10.0"},
      {"v0.9.3", Bump::kMinor, "v0.10.0"},
      {"v0.9.3", Bump::kPatch, "v0.9.4"},
      {"0.0.0", Bump::kMajor, "0.1.0"},
      {"v1.2.3-rc.1+b.7", Bump::kPatch, "v1.2.4"},
      {"v1.2.3+b.7", Bump::kMinor, "v1.3.0"},
  };
  for (const Case& c : cases) {
    // Bump is cast to int because std::to_string takes no enum.
    SCOPED_TRACE(c.base + " " + std::to_string(static_cast<int>(c.bump)));
    const Version next = NextVersion(Parsed(c.base), c.bump);
    EXPECT_EQ(next.Name(), c.want);
    EXPECT_TRUE(next.Stable());
    EXPECT_TRUE(next.build.empty());
  }
}

// "0a" and "-" are not numeric and so are accepted. An empty id, an all-digit id, or one with a
// dot, plus, space or non-ASCII character is refused.
TEST(PreRelease, IdentifiersAndNumbers) {
  for (std::string id : {"rc", "beta", "0a", "x-1", "-"}) {
    EXPECT_TRUE(IsPreReleaseIdentifier(id)) << id;
  }
  for (std::string id : {"", "1", "007", "rc.1", "rc+1", "候选", "r c"}) {
    EXPECT_FALSE(IsPreReleaseIdentifier(id)) << id;
  }
  const Version next = Parsed("v1.4.0");
  struct Case {
    std::string tag;
    std::optional<uint64_t> n;
  } cases[] = {
      {"v1.4.0-rc.1", 1},       {"v1.4.0-rc.12+b", 12}, {"v1.4.0-rc.01x", {}},
      {"1.4.0-rc.3", {}},       {"v1.4.1-rc.3", {}},    {"v1.4.0-rcx.3", {}},
      {"v1.4.0-rc.3.1", {}},    {"v1.4.0-rc", {}},      {"v1.4.0-beta.2", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreReleaseNumber(next, "rc", Parsed(c.tag)), c.n) << c.tag;
  }
  // WithPreRelease keeps the base's "v".
  EXPECT_EQ(WithPreRelease(next, "rc", 2).Name(), "v1.4.0-rc.2");
}

}  // namespace
}  // namespace gitcmt
