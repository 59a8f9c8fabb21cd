// SPDX-License-Identifier: MIT
// Usage: first_question with|without
//
// git-cmt's dialogue, as the tool runs it, with the tool's terminal editor
// ("with": a scope is proposed from the staged paths, worked out by a child
// process started as the editor opens) or with the same editor that
// proposes nothing ("without"). The start-up figures time both up to the
// first question on a pseudo-terminal (pty_until), in a repository whose
// staged path has a long history, so that the child has git to run.
#include <unistd.h>

#include <cstring>

#include "cli/cli.h"
#include "cli/console.h"
#include "dialogue/complete.h"
#include "dialogue/dialogue.h"
#include "dialogue/editor.h"

namespace {

std::unique_ptr<gitcmt::LineSource> OpenWithoutProposal(
    const gitcmt::Convention& team, const gitcmt::RecallSource& recall,
    const gitcmt::PackagedSource& /*packaged*/) {
  return gitcmt::OpenTerminalEditor(gitcmt::TypeNames(team), nullptr, recall);
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool with = argc == 2 && std::strcmp(argv[1], "with") == 0;
  if (argc != 2 || (!with && std::strcmp(argv[1], "without") != 0)) {
    const char usage[] = "usage: first_question with|without\n";
    if (write(STDERR_FILENO, usage, sizeof usage - 1) < 0) return 2;
    return 2;
  }
  gitcmt::PrepareProcess();
  gitcmt::FdSource stdin_source(STDIN_FILENO);
  gitcmt::StdinReader reader(stdin_source);
  gitcmt::FdOstream out(STDOUT_FILENO);
  gitcmt::FdOstream err(STDERR_FILENO);
  const char* const args[] = {"git-cmt", nullptr};
  return gitcmt::Run(
      1, args, reader, out, err,
      with ? &gitcmt::OpenEditorForRepository : &OpenWithoutProposal);
}
