// SPDX-License-Identifier: MIT
#include "release/links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gitcmt {
namespace {

TEST(LinksFor, ReadsRemoteAddresses) {
  struct Case {
    std::string url;
    std::string base;
    bool gitlab;
  } cases[] = {
      {"https://github.com/o/r.git", "https://github.com/o/r", false},
      {"https://github.com/o/r", "https://github.com/o/r", false},
      {"https://github.com/o/r/", "https://github.com/o/r", false},
      {"https://github.com/o/r.git/", "https://github.com/o/r", false},
      {"http://github.com/o/r.git", "https://github.com/o/r", false},
      {"HTTPS://GitHub.COM/O/R", "https://github.com/O/R", false},
      {"git@github.com:o/r.git", "https://github.com/o/r", false},
      {"git@gitee.com:o/r.git", "https://gitee.com/o/r", false},
      {"deploy@git.example.org:o/r", "https://git.example.org/o/r", false},
      {"git@github.com:/o/r.git", "https://github.com/o/r", false},
      {"ssh://git@github.com/o/r.git", "https://github.com/o/r", false},
      {"ssh://github.com/o/r", "https://github.com/o/r", false},
      {"ssh://git@gitlab.example.com:2222/group/sub/repo.git",
       "https://gitlab.example.com/group/sub/repo", true},
      {"https://gitlab.com/group/sub/deeper/repo",
       "https://gitlab.com/group/sub/deeper/repo", true},
      {"git@GitLab.com:g/r.git", "https://gitlab.com/g/r", true},
      {"https://git.example.com:8443/o/r.git",
       "https://git.example.com:8443/o/r", false},
      {"https://mygitlab.corp/o/r", "https://mygitlab.corp/o/r", true},
      {"https://example.com/gitlab/r", "https://example.com/gitlab/r", false},
      {"https://github.com/o/o.github.io.git",
       "https://github.com/o/o.github.io", false},
      // Credentials never reach a link.
      {"https://user:token@github.com/o/r", "https://github.com/o/r", false},
      {"https://ghp_secret@github.com/o/r.git", "https://github.com/o/r",
       false},
      {"https://user:p@ss@github.com/o/r", "https://github.com/o/r", false},
      {"ssh://user:pw@gitlab.example.com:22/g/r",
       "https://gitlab.example.com/g/r", true},
      // A bracketed IPv6 host keeps its brackets; an ssh:// port goes.
      {"ssh://git@[fe80::1]/o/r.git", "https://[fe80::1]/o/r", false},
      {"ssh://git@[fe80::1]:2222/o/r.git", "https://[fe80::1]/o/r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<Links> links = LinksFor(c.url);
    ASSERT_TRUE(links.has_value());
    EXPECT_EQ(links->base, c.base);
    EXPECT_EQ(links->gitlab, c.gitlab);
  }
}

TEST(LinksFor, RefusesOtherAddresses) {
  const char* urls[] = {
      "",
      "/srv/repo.git",
      "file:///x",
      "file:///srv/o/r.git",
      "../r",
      "./o/r",
      "o/r",
      "C:\\repos\\o\\r",
      "ftp://example.com/o/r",
      "git://example.com/o/r",
      "https://github.com",
      "https://github.com/",
      "https://github.com/r.git",
      "https://github.com/o/",
      "https://github.com//r",
      "https://github.com/o//r",
      "https://github.com/o/../r",
      "https://github.com/o/./r",
      "https://github.com/./r",
      "https://github.com/o/..",
      "https://github.com/o/r?tab=x",
      "https://github.com/o/r name",
      // Nothing that could end or break the Markdown link it is written in:
      // a quote, Unicode's white space, a C1 control.
      "https://github.com/o/r'x",
      "https://github.com/o/r\u00a0x",
      "https://github.com/o/r\u3000x",
      "https://github.com/o/r\u0085x",
      "git@github.com:o/\u2028r",
      "https://:8443/o/r",
      "https://github.com:/o/r",
      "git@github.com:r.git",
      "git@github.com:",
      "@github.com:o/r",
      "github.com:o/r",
      "dir/git@host:o/r",
      // A password holding a "/" cuts the address in the wrong place; what
      // is left is refused rather than written with part of the secret.
      "https://user:pa/ss@github.com/o/r",
      "https://user:12/ss@github.com/o/r",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    const std::optional<Links> links = LinksFor(url);
    EXPECT_FALSE(links.has_value()) << links->base;
  }
}

TEST(Links, PathsOfEachSite) {
  const Links github = {"https://github.com/o/r", false};
  EXPECT_EQ(github.Commit("abc1234"), "https://github.com/o/r/commit/abc1234");
  EXPECT_EQ(github.Compare("v1.3.0", "v1.4.0"),
            "https://github.com/o/r/compare/v1.3.0...v1.4.0");
  EXPECT_EQ(github.Tree("v1.4.0"), "https://github.com/o/r/tree/v1.4.0");
  EXPECT_EQ(github.Issue("12"), "https://github.com/o/r/issues/12");

  const Links gitlab = {"https://gitlab.com/g/s/r", true};
  EXPECT_EQ(gitlab.Commit("abc1234"),
            "https://gitlab.com/g/s/r/-/commit/abc1234");
  EXPECT_EQ(gitlab.Compare("v1.3.0", "v1.4.0"),
            "https://gitlab.com/g/s/r/-/compare/v1.3.0...v1.4.0");
  EXPECT_EQ(gitlab.Tree("v1.4.0"), "https://gitlab.com/g/s/r/-/tree/v1.4.0");
  EXPECT_EQ(gitlab.Issue("12"), "https://gitlab.com/g/s/r/-/issues/12");
}

TEST(Links, FromAnAddress) {
  const std::optional<Links> links =
      LinksFor("ssh://git@gitlab.example.com:2222/group/sub/repo.git");
  ASSERT_TRUE(links.has_value());
  EXPECT_EQ(links->Compare("v1.0.0", "v1.1.0"),
            "https://gitlab.example.com/group/sub/repo/-/compare/"
            "v1.0.0...v1.1.0");
}

}  // namespace
}  // namespace gitcmt
