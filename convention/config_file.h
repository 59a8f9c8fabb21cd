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

/// The top of the work tree holding `directory` (an absolute path without
/// "." or ".." components, as getcwd gives it): the first of `directory`
/// and its parents, walking up, that holds ".git" (a directory, or a file
/// as in a linked work tree or a submodule). `ceilings` is as git reads
/// GIT_CEILING_DIRECTORIES: absolute paths separated by ':' (others are
/// ignored), those before an empty entry resolved through their symbolic
/// links; the walk looks at no directory that is a ceiling or above the
/// nearest one below which `directory` lies (`directory` itself is always
/// looked at). nullopt: no work tree.
[[nodiscard]] std::optional<std::string> FindWorkTreeTop(
    std::string_view directory, std::string_view ceilings);

/// The convention of the work tree of the current directory: read from its
/// .git-cmt.toml by `ParseConvention`, or `DefaultConvention()` when there
/// is no such file or no work tree (nor a current directory). A file that
/// cannot be read is a failure "<file>: 错误: 无法读取: <reason>".
[[nodiscard]] ConventionOrFailure LoadConvention();

/// Writes `InitText()` as the .git-cmt.toml at the top of the work tree of
/// the current directory, created anew with the mode that the umask leaves
/// of 0666, and prints the file's name on `out`. Returns 0; 1, with one line
/// on `err` and nothing changed, when the file exists or cannot be written;
/// 2, with one line on `err`, outside a work tree.
[[nodiscard]] int InitConventionFile(std::ostream& out, std::ostream& err);

}  // namespace gitcmt

#endif  // CONVENTION_CONFIG_FILE_H_
