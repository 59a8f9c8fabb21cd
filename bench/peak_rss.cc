// SPDX-License-Identifier: MIT
// peak_rss COMMAND [ARG]...: runs COMMAND, with this program's standard
// streams, and prints on standard error the peak resident memory in KiB that
// the kernel reports for it when it ends: the largest of COMMAND's own peak
// and that of any child it waited for. Exits with COMMAND's status, or 127
// when it could not be started.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("usage: peak_rss COMMAND [ARG]...\n", stderr);
    return 2;
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("peak_rss: fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "peak_rss: %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("peak_rss: wait4");
      return 127;
    }
  }
  std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
