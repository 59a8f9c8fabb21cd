// SPDX-License-Identifier: MIT
// The operating-system side of the git hand-off, in one include: the files
// (file.h), the search of $PATH (path_search.h), the signal handler that
// guards a file and a child (signals.h), and running a program (spawn.h,
// with its timed capture in capture.h). Kept apart from the message layout
// so that each piece is tested against the real system on its own.
#ifndef COMMIT_POSIX_H_
#define COMMIT_POSIX_H_

#include "commit/file.h"
#include "commit/path_search.h"
#include "commit/signals.h"
#include "commit/spawn.h"

#endif  // COMMIT_POSIX_H_
