// SPDX-License-Identifier: MIT
#include "convention/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

namespace gitcmt {
namespace {

namespace fs = std::filesystem;

// A scratch directory (its real path) holding
//   repo/.git/  repo/a/b/       a work tree
//   linked/.git linked/sub/     a linked work tree: .git is a file
//   plain/x/                    no work tree
//   bare/refs/heads/            a bare repository
//   link -> repo
// removed at the end. While it lives, the current directory is `dir` (set
// by Enter) and GIT_CEILING_DIRECTORIES is the scratch directory, so that
// no walk goes above it; both are put back after.
class ScratchTrees : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "git-cmt-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    fs::create_directories(root_ + "/repo/.git");
    fs::create_directories(root_ + "/repo/a/b");
    fs::create_directories(root_ + "/linked/sub");
    std::ofstream(root_ + "/linked/.git") << "gitdir: /elsewhere\n";
    fs::create_directories(root_ + "/plain/x");
    fs::create_directories(root_ + "/bare/refs/heads");
    fs::create_directories(root_ + "/bare/objects");
    std::ofstream(root_ + "/bare/HEAD") << "ref: refs/heads/main\n";
    fs::create_directory_symlink(root_ + "/repo", root_ + "/link");
    previous_ = fs::current_path();
    if (const char* ceilings = std::getenv("GIT_CEILING_DIRECTORIES")) {
      ceilings_ = ceilings;
    }
    ::setenv("GIT_CEILING_DIRECTORIES", root_.c_str(), 1);
  }

  void TearDown() override {
    fs::current_path(previous_);
    if (ceilings_) {
      ::setenv("GIT_CEILING_DIRECTORIES", ceilings_->c_str(), 1);
    } else {
      ::unsetenv("GIT_CEILING_DIRECTORIES");
    }
    fs::remove_all(root_);
  }

  void Enter(const std::string& dir) { fs::current_path(root_ + "/" + dir); }

  void Write(const std::string& file, std::string_view text) {
    std::ofstream(root_ + "/" + file) << text;
  }

  std::string Read(const std::string& file) {
    std::ifstream in(root_ + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The failure of loading the convention in `dir`, or "" after a
  // convention, whose types' names then go to `types`.
  std::string Load(const std::string& dir, std::string* types = nullptr) {
    Enter(dir);
    ConventionOrFailure loaded = LoadConvention();
    if (const Failure* failure = std::get_if<Failure>(&loaded)) {
      return failure->text;
    }
    if (types != nullptr) {
      types->clear();
      for (const TypeRule& type : std::get<Convention>(loaded).types) {
        *types += std::string(type.Name) + " ";
      }
    }
    return "";
  }

  std::string root_;
  fs::path previous_;
  std::optional<std::string> ceilings_;
};

TEST_F(ScratchTrees, FindRepository) {
  const std::string& r = root_;
  struct Case {
    std::string dir;
    std::string ceilings;
    std::optional<std::string> want;
  } cases[] = {
      {r + "/repo", r, r + "/repo"},
      {r + "/repo/a/b", r, r + "/repo"},
      {r + "/repo/a/b", "", r + "/repo"},
      {r + "/linked/sub", r, r + "/linked"},
      {r + "/plain/x", r, {}},
      // No directory that is a ceiling or above it is looked at, but for
      // the directory itself.
      {r + "/repo/a/b", r + "/repo/a", {}},
      {r + "/repo/a/b", r + "/repo", {}},
      {r + "/repo/a/b", r + "/repo/", {}},
      {r + "/repo/a", r + "/repo/a", r + "/repo"},
      {r + "/repo", r + "/repo", r + "/repo"},
      {r + "/repo/a/b", "/", r + "/repo"},
      // A ceiling counts only as a whole directory.
      {r + "/repo/a", r + "/rep", r + "/repo"},
      {r + "/repo/a", r + "/repo/a/b", r + "/repo"},
      // Several, the nearest counting; relative ones ignored.
      {r + "/repo/a/b", r + ":" + r + "/repo/a:" + r + "/plain", {}},
      {r + "/repo/a/b", "repo:a", r + "/repo"},
      // Symbolic links are resolved until an empty entry, not after it.
      {r + "/repo/a/b", r + "/link", {}},
      {r + "/repo/a/b", ":" + r + "/link", r + "/repo"},
      {r + "/repo/a/b", r + "/missing:" + r + "/link", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " under " + c.ceilings);
    std::optional<std::string> top;
    if (auto found = FindRepository(c.dir, c.ceilings)) {
      EXPECT_FALSE(found->bare);
      top = found->top;
    }
    EXPECT_EQ(top, c.want);
  }
}

TEST_F(ScratchTrees, FindsABareRepository) {
  const Repository bare{.top = root_ + "/bare", .bare = true};
  EXPECT_EQ(FindRepository(root_ + "/bare", root_), bare);
  EXPECT_EQ(FindRepository(root_ + "/bare/refs/heads", root_), bare);
  // The .git of a work tree is no bare repository: the walk goes on to the
  // work tree around it.
  fs::create_directories(root_ + "/repo/.git/objects");
  fs::create_directories(root_ + "/repo/.git/refs");
  std::ofstream(root_ + "/repo/.git/HEAD") << "ref: refs/heads/main\n";
  EXPECT_EQ(FindRepository(root_ + "/repo/.git/refs", root_),
            (Repository{.top = root_ + "/repo", .bare = false}));
}

TEST_F(ScratchTrees, LoadConvention) {
  std::string types;
  // No file, no work tree: the default.
  EXPECT_EQ(Load("repo/a/b", &types), "");
  EXPECT_EQ(types, "feat fix docs style refactor perf test chore ");
  EXPECT_EQ(Load("plain/x", &types), "");
  EXPECT_EQ(types, "feat fix docs style refactor perf test chore ");

  Write("repo/.git-cmt.toml",
        "[[types]]\nname = \"ci\"\ndescription = \"持续集成\"\n");
  EXPECT_EQ(Load("repo", &types), "");
  EXPECT_EQ(types, "ci ");
  EXPECT_EQ(Load("repo/a/b", &types), "");
  EXPECT_EQ(types, "ci ");

  // The file is named as seen from the current directory.
  Write("repo/.git-cmt.toml", "[header]\nmax-length = 5\n");
  const std::string problem =
      "2:14: 错误: header.max-length 至少为 10，而不是 5";
  EXPECT_EQ(Load("repo"), ".git-cmt.toml:" + problem);
  EXPECT_EQ(Load("repo/a"), "../.git-cmt.toml:" + problem);
  EXPECT_EQ(Load("repo/a/b"), "../../.git-cmt.toml:" + problem);
  // The file of the linked work tree, not of the one around it.
  EXPECT_EQ(Load("linked/sub"), "");
  // A ceiling in the environment stops the walk below the work tree's top,
  // as git would find no repository there: the file above is not read.
  ::setenv("GIT_CEILING_DIRECTORIES", (root_ + "/repo/a").c_str(), 1);
  EXPECT_EQ(Load("repo/a/b", &types), "");
  EXPECT_EQ(types, "feat fix docs style refactor perf test chore ");
  EXPECT_EQ(Load("repo/a"), "../.git-cmt.toml:" + problem);
}

TEST_F(ScratchTrees, UnreadableFile) {
  fs::create_directory(root_ + "/repo/.git-cmt.toml");
  EXPECT_EQ(Load("repo/a"), "../.git-cmt.toml: 错误: 无法读取: 不是普通文件");
  fs::remove(root_ + "/repo/.git-cmt.toml");
  // A link to nothing is not taken for no file, and is told as such.
  fs::create_symlink("missing", root_ + "/repo/.git-cmt.toml");
  EXPECT_EQ(
      Load("repo"),
      ".git-cmt.toml: 错误: 无法读取: 是悬空的符号链接（指向 \"missing\"）");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(InitConventionFile(out, err), 1);
  EXPECT_EQ(err.str(),
            ".git-cmt.toml 是悬空的符号链接（指向 \"missing\"），没有改动它\n");
  EXPECT_FALSE(fs::exists(root_ + "/repo/missing"));
}

TEST_F(ScratchTrees, InitConventionFile) {
  const mode_t umask = ::umask(022);
  Enter("repo/a");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(InitConventionFile(out, err), 0);
  EXPECT_EQ(out.str(), "../.git-cmt.toml\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Read("repo/.git-cmt.toml"), InitText());
  EXPECT_EQ(fs::status(root_ + "/repo/.git-cmt.toml").permissions(),
            fs::perms::owner_read | fs::perms::owner_write |
                fs::perms::group_read | fs::perms::others_read);

  // Never over a file that is there, whatever it holds.
  Write("repo/.git-cmt.toml", "[scope]\nrequired = false\n");
  out.str("");
  EXPECT_EQ(InitConventionFile(out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "../.git-cmt.toml 已经存在，没有改动它\n");
  EXPECT_EQ(Read("repo/.git-cmt.toml"), "[scope]\nrequired = false\n");

  Enter("plain/x");
  err.str("");
  EXPECT_EQ(InitConventionFile(out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "不在 git 仓库的工作区中\n");
  EXPECT_FALSE(fs::exists(root_ + "/plain/x/.git-cmt.toml"));
  EXPECT_FALSE(fs::exists(root_ + "/plain/.git-cmt.toml"));
  ::umask(umask);
}

}  // namespace
}  // namespace gitcmt
