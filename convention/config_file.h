// SPDX-License-Identifier: MIT
// Where the team's .git-cmt.toml lives, and the system calls that read it
// and write it: the file at the top of the work tree of the current
// directory, found without running git.
//
// Calling sequence:
//
//   ConventionOrFailure loaded = LoadConvention();
//   if (const Failure* failure = std::get_if<Failure>(&loaded)) ...
//
//   return InitConventionFile(std::cout, std::cerr);  // git-cmt -init
//
// The file is named as seen from the current directory: ".git-cmt.toml" at
// the top, "../.git-cmt.toml" one directory down, and so on.
#ifndef CONVENTION_CONFIG_FILE_H_
#define CONVENTION_CONFIG_FILE_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "convention/config.h"

namespace gitcmt {

/// Where a repository was found: the top of its work tree, or the
/// directory of a bare repository.
struct Repository {
  std::string top;
  bool bare = false;
  bool operator==(const Repository&) const = default;
};

/// The repository holding `directory` (an absolute path without "." or
/// ".." components, as getcwd gives it), found as git finds it: the first
/// of `directory` and its parents, walking up, that holds ".git" (a
/// directory, or a file as in a linked work tree or a submodule), or that
/// is itself a bare repository (it holds HEAD, objects/ and refs/, and is
/// not named ".git"). `ceilings` is as git reads GIT_CEILING_DIRECTORIES:
/// absolute paths separated by ':' (others are ignored), those before an
/// empty entry resolved through their symbolic links; the walk looks at no
/// directory that is a ceiling or above the nearest one below which
/// `directory` lies (`directory` itself is always looked at). nullopt: no
/// repository.
[[nodiscard]] std::optional<Repository> FindRepository(
    std::string_view directory, std::string_view ceilings);

/// The convention of the repository of the current directory: read by
/// `ParseConvention` from the .git-cmt.toml at the top of its work tree,
/// which is where git puts it: $GIT_WORK_TREE; with $GIT_DIR alone, what
/// `git rev-parse` says (core.worktree, or the current directory);
/// otherwise the top found by `FindRepository` under
/// $GIT_CEILING_DIRECTORIES. In a bare repository, the file in the tree of
/// HEAD, read with one `git cat-file` and named "HEAD:.git-cmt.toml".
/// `DefaultConvention()` when there is no such file or no repository (nor a
/// current directory). A file that cannot be read is a failure "<file>:
/// 错误: 无法读取: <reason>" (a symbolic link to nothing says so).
[[nodiscard]] ConventionOrFailure LoadConvention();

/// The top of the work tree of the current directory, found as
/// `LoadConvention` finds it (without its final '/'); no value outside a
/// work tree or in a bare repository.
[[nodiscard]] std::optional<std::string> WorkTreeTop();

/// Writes `InitText()` as the .git-cmt.toml at the top of the work tree of
/// the current directory, created anew with the mode that the umask leaves
/// of 0666, and prints the file's name on `out`. Returns 0; 1, with one line
/// on `err` and nothing changed, when the file exists or cannot be written;
/// 2, with one line on `err`, outside a work tree (a bare repository has
/// none).
[[nodiscard]] int InitConventionFile(std::ostream& out, std::ostream& err);

}  // namespace gitcmt

#endif  // CONVENTION_CONFIG_FILE_H_
