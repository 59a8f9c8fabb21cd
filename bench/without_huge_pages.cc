// SPDX-License-Identifier: MIT
// without_huge_pages COMMAND [ARG]...: runs COMMAND with transparent huge
// pages turned off for it and for whatever it starts (PR_SET_THP_DISABLE,
// which exec keeps), so that bench/run can show what git-cmt's huge answers
// cost on a system that offers none.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("usage: without_huge_pages COMMAND [ARG]...\n", stderr);
    return 2;
  }
  if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::perror("without_huge_pages: prctl");
    return 127;
  }
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "without_huge_pages: %s: %s\n", argv[1],
               std::strerror(errno));
  return 127;
}
