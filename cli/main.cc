// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "cli/cli.h"
#include "cli/console.h"
#include "dialogue/dialogue.h"

int main(int argc, char* argv[]) {
  // PrepareProcess comes first, so descriptors 0 to 2 are open before the reader and streams below
  // are bound to them.
  gitcmt::PrepareProcess();
  gitcmt::FdSource stdin_source(STDIN_FILENO);
  gitcmt::StdinReader reader(stdin_source);
  gitcmt::FdOstream out(STDOUT_FILENO);
  gitcmt::FdOstream err(STDERR_FILENO);
  return gitcmt::Run(argc, argv, reader, out, err,
                     &gitcmt::OpenEditorForRepository);
}
