// SPDX-License-Identifier: MIT
#include "dialogue/bindings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// libtinfo keeps a copy of a terminal string for every terminal it sets up
// and never frees it: each editor made here sets one up. LeakSanitizer (the
// asan preset) is told so; other builds never call this.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT
  return "leak:_nc_trim_sgr0\n";
}

namespace gitcmt {
namespace {

unsigned char Complete(EditLine* /*el*/, int /*key*/) { return CC_NORM; }

// An editor set up as the terminal editor sets it up, with `editrc` as the
// user's settings file, that says what a key is bound to. libedit prints
// that for `bind KEY` to the editor's output, which is a file here.
class BoundKeys {
 public:
  explicit BoundKeys(const std::string& editrc) {
    std::string path = testing::TempDir() + "editrc-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, editrc.data(), editrc.size()) !=
                      static_cast<ssize_t>(editrc.size())) {
      ADD_FAILURE() << "cannot write " << path;
    }
    if (fd >= 0) close(fd);
    const char* saved = std::getenv("EDITRC");
    const std::string saved_value = saved != nullptr ? saved : "";
    setenv("EDITRC", path.c_str(), 1);
    out_ = std::tmpfile();
    el_ = el_init("git-cmt", stdin, out_, out_);
    el_set(el_, EL_EDITOR, "emacs");
    AddKeyFunctions(el_, &Complete);
    BindKeys(el_);
    ReadUserBindings(el_);
    if (saved != nullptr) {
      setenv("EDITRC", saved_value.c_str(), 1);
    } else {
      unsetenv("EDITRC");
    }
    unlink(path.c_str());
  }
  ~BoundKeys() {
    el_end(el_);
    std::fclose(out_);
  }
  BoundKeys(const BoundKeys&) = delete;
  BoundKeys& operator=(const BoundKeys&) = delete;

  bool InVi() { return InViMode(el_); }

  // The function that `key` (as bind writes it: "^I", "h") is bound to in
  // the map of typing in, or with `commands` in vi's map of commands.
  std::string BoundTo(const char* key, bool commands) {
    std::rewind(out_);
    if (ftruncate(fileno(out_), 0) != 0) return "(ftruncate failed)";
    const char* with_map[] = {"bind", "-a", key};
    const char* without[] = {"bind", key};
    if (commands) {
      el_parse(el_, 3, with_map);
    } else {
      el_parse(el_, 2, without);
    }
    std::fflush(out_);
    std::rewind(out_);
    std::string shown;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out_)) > 0) {
      shown.append(buffer, n);
    }
    // "KEY\t->\tFUNCTION\n"
    const size_t arrow = shown.find("->\t");
    if (arrow == std::string::npos) return "(" + shown + ")";
    std::string function = shown.substr(arrow + 3);
    if (!function.empty() && function.back() == '\n') function.pop_back();
    return function;
  }

 private:
  FILE* out_;
  EditLine* el_;
};

TEST(Bindings, TheToolsKeysAreBoundForTheModeTheUsersSettingsLeave) {
  struct Case {
    const char* editrc;
    bool vi;
    const char* key;
    bool commands;  // in vi's map of commands
    const char* function;
  };
  const Case kCases[] = {
      {"", false, "^I", false, "gitcmt-complete"},
      {"", false, "^B", false, "gitcmt-left"},
      {"bind -v\n", true, "^I", false, "gitcmt-complete"},
      {"bind -v\n", true, "^H", false, "gitcmt-delete-back"},
      {"bind -v\n", true, "h", true, "gitcmt-vi-left"},
      {"bind -v\n", true, "x", true, "gitcmt-vi-delete"},
      // For this tool alone, and with white space before it.
      {"git-cmt:bind -v\n", true, "^I", false, "gitcmt-complete"},
      {"git-cmt:bind -v\n", true, "l", true, "gitcmt-vi-right"},
      {"\t git-cmt:bind -v\n", true, "h", true, "gitcmt-vi-left"},
      // Another program's, or a comment: emacs, as without any.
      {"sh:bind -v\n", false, "^B", false, "gitcmt-left"},
      {"# bind -v\n", false, "^B", false, "gitcmt-left"},
      // A line after bind -v still changes the keys; bind -e goes back.
      {"bind -v\nbind -a h ed-move-to-beg\n", true, "h", true,
       "ed-move-to-beg"},
      {"bind -v\nbind -e\n", false, "^B", false, "gitcmt-left"},
      // The first line libedit cannot take ends the reading.
      {"no-such-command\nbind -v\n", false, "^B", false, "gitcmt-left"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "~/.editrc: " << c.editrc << "key "
                                    << c.key << (c.commands ? " (-a)" : ""));
    BoundKeys keys(c.editrc);
    EXPECT_EQ(keys.InVi(), c.vi);
    EXPECT_EQ(keys.BoundTo(c.key, c.commands), c.function);
  }
}

}  // namespace
}  // namespace gitcmt
