// SPDX-License-Identifier: MIT
// Usage: make_history COMMITS [PACKAGES]
//
// Fills the git repository in the current directory, which must be empty and
// on the branch main, with a history of COMMITS commits for the release
// figures of bench/run, through one `git fast-import` and no other git
// process. The messages follow the convention, with mixed types and scopes,
// bodies, breaking changes ("!" and "BREAKING CHANGE:" paragraphs) and
// "Closes fix" lines; a few do not follow it, and a few are reverts whose
// body names the reverted commit by its id. Every 50th commit merges a
// branch of two commits, dated before the mainline commits beside them. A
// version tag (lightweight or annotated, increasing from v0.1.0, v1.0.0
// after ten of them) falls every 200 commits, but for the last 100, which
// are left to release. No file changes after the first commit, so that the
// objects are nearly all commits, and the branch topic is left, which the
// caller deletes. The history is the same for the same COMMITS.
//
// With PACKAGES, the history is that of a pnpm workspace of that many
// packages, @org/p1 to @org/pN in packages/pN, released each on its own: the
// first commit adds pnpm-workspace.yaml, a .git-cmt.toml with independent =
// true and each package's package.json; every commit after it (but the
// merges) changes one file in each of 1 to 3 packages picked at random, and
// one in 20 a top-level file instead; a scope, when there is one, names the
// first of those packages. The version tags are the packages' own instead,
// @org/pN@1.M.0, one package in turn every 200 commits, but for the last 100.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A small generator of its own, so that the history does not depend on the
// standard library's distributions.
class Random {
 public:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // A number in [0, n).
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
  template <typename T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15u;
};

// The share of each type among the commits, in per mille.
struct Weighted {
  std::string_view type;
  size_t per_mille;
};
// Types beyond the eight too, as real histories have them.
constexpr std::array<Weighted, 10> kTypes = {{{"feat", 250},
                                              {"fix", 260},
                                              {"docs", 80},
                                              {"style", 30},
                                              {"refactor", 100},
                                              {"perf", 60},
                                              {"test", 80},
                                              {"chore", 70},
                                              {"ci", 40},
                                              {"build", 30}}};
constexpr std::array<std::string_view, 12> kScopes = {
    "core", "parser", "cli",  "api", "ui",    "db",
    "auth", "build",  "docs", "net", "cache", "config"};
constexpr std::array<std::string_view, 10> kVerbs = {
    "add",   "handle", "remove",   "rename",   "speed up",
    "check", "split",  "document", "simplify", "support"};
constexpr std::array<std::string_view, 10> kThings = {
    "the list view", "empty input",    "the retry loop", "long lines",
    "the cache key", "the login form", "unicode names",  "the index",
    "old settings",  "the export"};
constexpr std::array<std::string_view, 5> kNonConforming = {
    "Update README", "wip", "Fixed typo in parser", "fix stuff",
    "Feat: add the thing without a scope"};
constexpr std::array<std::string_view, 5> kAuthors = {
    "Ada Lovelace <ada@example.com>", "Linus Pauling <linus@example.com>",
    "Grace Hopper <grace@example.com>", "Alan Turing <alan@example.com>",
    "Barbara Liskov <barbara@example.com>"};

// The top-level files that a workspace's commits change now and then.
constexpr std::array<std::string_view, 4> kTopFiles = {
    "README", "docs/guide.md", "scripts/release.ts", "tsconfig.json"};
// The files of each package that its commits change.
constexpr size_t kFilesPerPackage = 20;

constexpr int64_t kStart = 1200000000;  // the first commit's time
constexpr int64_t kStep = 300;          // between mainline commits

class Importer {
 public:
  // Starts `git fast-import`, whose answers to get-mark come back through a
  // pipe on its descriptor 3.
  bool Start() {
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) {
      std::perror("make_history: pipe");
      return false;
    }
    child_ = fork();
    if (child_ < 0) {
      std::perror("make_history: fork");
      return false;
    }
    if (child_ == 0) {
      dup2(commands[0], 0);
      dup2(answers[1], 3);
      for (const int fd : {commands[0], commands[1], answers[0], answers[1]}) {
        if (fd != 0 && fd != 3) close(fd);
      }
      // fast-import gives a few hundred KiB back to the system after every
      // commit and takes it again for the next, unless glibc keeps it: with
      // this, 20,000 commits take 1 s instead of 20 s.
      setenv("GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1073741824", 0);
      execlp("git", "git", "fast-import", "--quiet", "--cat-blob-fd=3",
             static_cast<char*>(nullptr));
      std::perror("make_history: git fast-import");
      _exit(127);
    }
    close(commands[0]);
    close(answers[1]);
    answers_ = answers[0];
    out_ = fdopen(commands[1], "w");
    if (out_ == nullptr) return false;
    static std::array<char, 1 << 20> buffer;
    setvbuf(out_, buffer.data(), _IOFBF, buffer.size());
    Write("feature done\n");
    return true;
  }

  void Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
  }

  void Data(std::string_view text) {
    std::fprintf(out_, "data %zu\n", text.size());
    Write(text);
    Write("\n");
  }

  // The id of the commit marked `mark`, asked of fast-import.
  std::string Id(size_t mark) {
    std::fprintf(out_, "get-mark :%zu\n", mark);
    std::fflush(out_);
    std::string id;
    char c = 0;
    while (id.size() < 41) {
      const ssize_t n = read(answers_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      id.push_back(c);
    }
    if (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
  }

  // Ends the stream and waits for fast-import; true when it succeeded.
  bool Finish() {
    Write("done\n");
    if (std::fclose(out_) != 0) return false;
    close(answers_);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  FILE* out() { return out_; }

 private:
  pid_t child_ = -1;
  int answers_ = -1;
  FILE* out_ = nullptr;
};

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

class History {
 public:
  History(Importer& git, size_t commits, size_t packages)
      : git_(git),
        commits_(commits),
        packages_(packages),
        package_versions_(packages) {}

  void Make() {
    next_tag_ = 100;
    while (made_ < commits_) {
      if (made_ + 3 <= commits_ && (made_ + 3) % 50 == 0 && made_ >= 3) {
        Merge();
      } else {
        Mainline(Message(), {});
      }
      if (made_ >= next_tag_ && made_ + 100 <= commits_) {
        Tag();
        next_tag_ += 200;
      }
    }
  }

 private:
  // A message in the convention, or now and then not, or a revert.
  std::string Message() {
    if (packages_ != 0) PickChanges();
    const size_t dice = random_.Below(1000);
    if (dice < 10) return std::string(random_.Pick(kNonConforming)) + "\n";
    if (dice < 12 && !recent_.empty()) {
      const auto& [mark, header] = recent_[random_.Below(recent_.size())];
      return "Revert \"" + header + "\"\n\nThis reverts commit " +
             git_.Id(mark) + ".\n";
    }
    size_t pick = random_.Below(1000);
    std::string_view type;
    for (const auto& [name, per_mille] : kTypes) {
      type = name;
      if (pick < per_mille) break;
      pick -= per_mille;
    }
    if (type == "feat") feat_ = true;
    std::string_view scope = random_.Pick(kScopes);
    if (!changes_.empty() && changes_[0] != 0) {
      scope = package_scopes_[changes_[0] - 1];
    }
    // About one breaking change in 10,000 commits, half of them with "!".
    const size_t breaking = random_.Below(20000);
    std::string header(type);
    // One header in three has no scope.
    if (random_.Below(3) != 0) {
      header += "(";
      header += scope;
      header += ")";
    }
    if (breaking == 0) header += "!";
    header += ": ";
    header += random_.Pick(kVerbs);
    header += " ";
    header += random_.Pick(kThings);
    header += " " + std::to_string(made_ + 1);
    std::string message = header + "\n";
    if (random_.Below(10) < 3) {
      message +=
          "\nWhy: the " + std::string(random_.Pick(kThings)) + " needed it.\n";
      if (random_.Below(2) == 0) {
        message += "It also changes how " + std::string(scope) +
                   " reads its settings.\n";
      }
    }
    if (breaking < 2) {
      breaking_ = true;
      message += "\nBREAKING CHANGE: " + std::string(scope) +
                 " no longer reads the old settings.\n";
    }
    const size_t closes = random_.Below(10);
    if (closes == 0) {
      message +=
          "\nCloses fix #" + std::to_string(random_.Below(5000) + 1) + "\n";
    } else if (closes == 1) {
      message += "\nCloses fix #" + std::to_string(random_.Below(5000) + 1) +
                 ", #" + std::to_string(random_.Below(5000) + 1) + "\n";
    }
    // The commits that a later one may revert: the last few hundred.
    pending_header_ = header;
    return message;
  }

  // The changes of the next commit in a workspace: 1 to 3 packages (their
  // numbers from 1), or a top-level file (0) in one commit of 20.
  void PickChanges() {
    changes_.clear();
    if (random_.Below(20) == 0) {
      changes_.push_back(0);
      return;
    }
    const size_t count = 1 + random_.Below(3);
    while (changes_.size() < count) {
      const size_t package = 1 + random_.Below(packages_);
      bool taken = false;
      for (const size_t p : changes_) taken = taken || p == package;
      if (!taken) changes_.push_back(package);
    }
  }

  // The first commit's files in a workspace.
  void WorkspaceFiles() {
    git_.Write("M 100644 inline pnpm-workspace.yaml\n");
    git_.Data("packages:\n  - \"packages/*\"\n");
    git_.Write("M 100644 inline .git-cmt.toml\n");
    git_.Data("[workspace]\nindependent = true\n");
    for (size_t p = 1; p <= packages_; ++p) {
      std::fprintf(git_.out(), "M 100644 inline packages/p%zu/package.json\n",
                   p);
      git_.Data("{\n  \"name\": \"@org/p" + std::to_string(p) +
                "\",\n  \"version\": \"1.0.0\"\n}\n");
    }
  }

  // The files that the commit marked `mark` changes in a workspace, one
  // line of content each.
  void ChangedFiles(size_t mark) {
    const std::string content = "change " + std::to_string(mark) + "\n";
    for (const size_t p : changes_) {
      if (p == 0) {
        const std::string_view file = random_.Pick(kTopFiles);
        std::fprintf(git_.out(), "M 100644 inline %.*s\n",
                     static_cast<int>(file.size()), file.data());
      } else {
        std::fprintf(git_.out(), "M 100644 inline packages/p%zu/src/f%zu.ts\n",
                     p, random_.Below(kFilesPerPackage));
      }
      git_.Data(content);
    }
    changes_.clear();
  }

  // The packages' scopes, "p1" to "pN".
  static std::vector<std::string> Scopes(size_t packages) {
    std::vector<std::string> scopes;
    for (size_t p = 1; p <= packages; ++p) {
      scopes.push_back("p" + std::to_string(p));
    }
    return scopes;
  }

  static int64_t Time(size_t mainline_index) {
    return kStart + static_cast<int64_t>(mainline_index) * kStep;
  }

  void Commit(std::string_view ref, const std::string& message, int64_t time,
              size_t from, size_t merge) {
    ++made_;
    const size_t mark = made_;
    const std::string_view who = kAuthors[random_.Below(kAuthors.size())];
    std::fprintf(git_.out(), "commit %.*s\nmark :%zu\n",
                 static_cast<int>(ref.size()), ref.data(), mark);
    std::fprintf(git_.out(), "author %.*s %lld +0000\n",
                 static_cast<int>(who.size()), who.data(),
                 static_cast<long long>(time));
    std::fprintf(git_.out(), "committer %.*s %lld +0000\n",
                 static_cast<int>(who.size()), who.data(),
                 static_cast<long long>(time));
    git_.Data(message);
    if (from != 0) std::fprintf(git_.out(), "from :%zu\n", from);
    if (merge != 0) std::fprintf(git_.out(), "merge :%zu\n", merge);
    if (mark == 1) {
      git_.Write("M 100644 inline README\n");
      git_.Data("A project.\n");
      if (packages_ != 0) WorkspaceFiles();
    }
    if (!changes_.empty()) ChangedFiles(mark);
    git_.Write("\n");
    if (!pending_header_.empty()) {
      if (recent_.size() < 300) {
        recent_.emplace_back(mark, pending_header_);
      } else {
        recent_[mark % 300] = {mark, pending_header_};
      }
      pending_header_.clear();
    }
  }

  void Mainline(const std::string& message, size_t merge) {
    const size_t parent = mainline_.empty() ? 0 : mainline_.back();
    Commit("refs/heads/main", message, Time(mainline_.size()), parent, merge);
    mainline_.push_back(made_);
  }

  // Two commits on a branch from three mainline commits back, dated between
  // that commit and the next, then the merge commit on the mainline.
  void Merge() {
    const size_t fork = mainline_.size() - 3;
    const int64_t time = Time(fork);
    Commit("refs/heads/topic", Message(), time + 60, mainline_[fork], 0);
    const size_t first = made_;
    Commit("refs/heads/topic", Message(), time + 120, first, 0);
    Mainline("Merge branch 'topic-" + std::to_string(++merges_) + "'\n", made_);
  }

  void Tag() {
    ++tags_;
    if (packages_ != 0) {
      // The packages in turn, each from 1.1.0 up by minor versions.
      const size_t p = (tags_ - 1) % packages_;
      ++package_versions_[p].minor;
      WriteTag("@org/p" + std::to_string(p + 1) + "@1." +
               std::to_string(package_versions_[p].minor) + ".0");
      return;
    }
    if (tags_ == 1) {
      version_ = {0, 1, 0};
    } else if (tags_ == 11) {
      version_ = {1, 0, 0};
    } else if (breaking_ && version_.major > 0) {
      version_ = {version_.major + 1, 0, 0};
    } else if (breaking_ || (feat_ && version_.major > 0)) {
      version_ = {version_.major, version_.minor + 1, 0};
    } else {
      ++version_.patch;
    }
    breaking_ = feat_ = false;
    WriteTag("v" + std::to_string(version_.major) + "." +
             std::to_string(version_.minor) + "." +
             std::to_string(version_.patch));
  }

  // The tag `name` on the last mainline commit: lightweight for one tag in
  // three, annotated for the others.
  void WriteTag(const std::string& name) {
    const int64_t time = Time(mainline_.size() - 1) + 60;
    if (tags_ % 3 == 0) {
      std::fprintf(git_.out(), "reset refs/tags/%s\nfrom :%zu\n\n",
                   name.c_str(), mainline_.back());
      return;
    }
    std::fprintf(git_.out(), "tag %s\nfrom :%zu\n", name.c_str(),
                 mainline_.back());
    std::fprintf(git_.out(), "tagger %.*s %lld +0000\n",
                 static_cast<int>(kAuthors[0].size()), kAuthors[0].data(),
                 static_cast<long long>(time));
    git_.Data("Release " + name + "\n");
  }

  Importer& git_;
  size_t commits_;
  size_t packages_;
  std::vector<Version> package_versions_;
  std::vector<std::string> package_scopes_ = Scopes(packages_);
  std::vector<size_t> changes_;
  size_t made_ = 0;
  size_t next_tag_ = 0;
  size_t merges_ = 0;
  size_t tags_ = 0;
  bool breaking_ = false;
  bool feat_ = false;
  Version version_;
  Random random_;
  std::vector<size_t> mainline_;
  std::vector<std::pair<size_t, std::string>> recent_;
  std::string pending_header_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: make_history COMMITS [PACKAGES]\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const unsigned long long commits = std::strtoull(argv[1], &end, 10);
  if (*end != '\0' || commits < 300) {
    std::fputs("make_history: COMMITS must be a number of at least 300\n",
               stderr);
    return 2;
  }
  unsigned long long packages = 0;
  if (argc == 3) {
    packages = std::strtoull(argv[2], &end, 10);
    if (*end != '\0' || packages < 1 || packages > 10000) {
      std::fputs("make_history: PACKAGES must be a number from 1 to 10000\n",
                 stderr);
      return 2;
    }
  }
  Importer git;
  if (!git.Start()) return 1;
  History history(git, commits, packages);
  history.Make();
  if (!git.Finish()) {
    std::fputs("make_history: git fast-import failed\n", stderr);
    return 1;
  }
  return 0;
}
