// SPDX-License-Identifier: MIT
// The entry: parses the command line, then prints the author notice or runs
// the dialogue and the commit once, and decides the exit status.
//
// When git refuses the message (it exits with a non-zero status or is ended
// by a signal), the message is kept in the git directory and a line on the
// error stream says how to commit it again: -retry commits the kept message
// without asking anything, and removes it once committed, as does a commit
// through the dialogue at a terminal.
//
// Exit statuses: 0 after a commit, a usage request or the author notice;
// git's own status when git refused the commit; 1 when the commit could not
// be attempted, the input ended before the required answers, or -retry found
// no kept message; 2 for an option error; after -check and -check-range,
// those of check/run.h; after -init, those of convention/config_file.h;
// after -changelog, -next-version, -bump and -notes, those of release/run.h.
// When the user interrupts git, or SIGTERM or SIGHUP reach the tool while git
// runs, the tool ends by that signal.
#ifndef CLI_CLI_H_
#define CLI_CLI_H_

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/editor.h"

namespace gitcmt {

/// The command-line options: the booleans are false and the strings absent
/// unless given.
struct Options {
  bool amend = false;                      ///< replace the last commit
  bool S = false;                          ///< sign the commit
  bool author = false;                     ///< print the author notice and stop
  std::optional<std::string> check;        ///< check the message in this file
  std::optional<std::string> check_range;  ///< check the commits of a range
  bool init = false;   ///< write the convention out as .git-cmt.toml
  bool retry = false;  ///< commit the message that git refused last time
  bool bump = false;   ///< release: changelog, commit and version tag
  std::optional<std::string> changelog;  ///< write the changelog here
  bool next_version = false;             ///< print the next version
  std::optional<std::string> pre;        ///< release this pre-release instead
  std::optional<std::string> notes;      ///< print this release's notes
  std::optional<std::string> package;    ///< release this package alone
};

/// What the command line asked for.
struct ParsedCommandLine {
  Options options;
  /// What follows the options, handed to `git commit` as it is.
  std::vector<std::string> git_args;
  /// Set when the run ends at once with this status: 2 after an option
  /// error, 0 after a usage request.
  std::optional<int> exit_status;
};

/// Parses `args` (the arguments after the program name) into options. An
/// argument that does not start with "-", or is "-", ends the options, and
/// so does "--", which is consumed; what follows, from that argument on,
/// goes to `git_args`. Options take one or two hyphens. A boolean takes an
/// optional "=value" (1, t, T, TRUE, true, True, 0, f, F, FALSE, false or
/// False); a string option takes "=value" or else the next argument,
/// whatever it is. Errors go to `err` as a line followed by the usage
/// listing; -h and -help write only the listing. Unless -author is given,
/// two of the modes (-check, -check-range, -init, -retry, -changelog,
/// -next-version, -bump, -notes) are an error, and so are arguments after a
/// mode other than -retry, and -pre without -next-version or -bump, or with
/// an identifier that cannot name pre-releases, and -package without one of
/// the release modes. `program` names the program
/// in the listing.
[[nodiscard]] ParsedCommandLine ParseOptions(
    std::span<const std::string_view> args, std::string_view program,
    std::ostream& err);

/// Writes the usage listing: "Usage of <program>:" and the options in byte
/// order of their names, each with its help text. A string option shows the
/// back-quoted word of its help text as the name of its value.
void Usage(std::string_view program, std::ostream& err);

/// Writes the six lines of the author notice.
void Author(std::ostream& out);

/// The dialogue's convention from the scope question on: the team's, with
/// the scopes of the workspace's packages after its own (see
/// `WithPackageScopes`), and the scopes of the packages that hold given
/// paths (empty without a workspace).
struct PackagedConvention {
  const Convention* convention = nullptr;
  PackageScopesOf package_scopes_of;
};

/// Gives the `PackagedConvention`. At a terminal, the workspace's packages
/// are discovered while the type question is asked: the first call waits
/// for the end of that, the others do not. nullptr when the discovery
/// failed; the dialogue then ends before the scope question.
using PackagedSource = std::function<const PackagedConvention*()>;

/// Opens the source of answers for a person at a terminal (see
/// dialogue/editor.h), whose Tab completes the types of `team` (the team's
/// convention), and the scopes that `packaged` lists and then those of the
/// most recent commits in the repository of the current directory, and whose
/// Up brings back first what `recall` gives, called only when the editor
/// opens; nullptr when no terminal editor can be used.
using EditorOpener = std::unique_ptr<LineSource> (*)(
    const Convention& team, const RecallSource& recall,
    const PackagedSource& packaged);

/// The `EditorOpener` of the tool: the terminal editor, with the listed scopes
/// and those of the last 1000 commits, read on the first Tab at the scope
/// question by a `git log` that may take 300 ms at most, and with a scope
/// proposed from the staged paths (dialogue/proposal.h): once the first
/// question is on the screen, and `packaged` has given the packages, a child
/// process (commit/background.h) lists the staged paths, asks for the
/// packages holding them and, when they lie in none, the last 1000 commits that
/// touched them for their subjects, and works out the proposal. The scope
/// question takes it when the child has handed it over by then, and else asks
/// without it; either way the child is ended there, or when the editor goes. No
/// child is started without a terminal editor, nor when the discovery failed.
[[nodiscard]] std::unique_ptr<LineSource> OpenEditorForRepository(
    const Convention& team, const RecallSource& recall,
    const PackagedSource& packaged);

/// Runs the tool for the argument vector `argv` (argument 0 being the
/// program as invoked; "git-cmt" stands in when it is missing or empty):
/// answers are read through the editor that `open_editor` gives when the
/// dialogue starts, or from `in` when there is none; everything the tool
/// says goes to `out`, and only option errors and the usage listing go to
/// `err`, but for -check and -check-range, which run the checks of
/// check/run.h with their diagnostics on `err`, and the release modes of
/// release/run.h. Returns the exit status.
[[nodiscard]] int Run(int argc, const char* const argv[], StdinReader& in,
                      std::ostream& out, std::ostream& err,
                      EditorOpener open_editor = nullptr);

}  // namespace gitcmt

#endif  // CLI_CLI_H_
