// SPDX-License-Identifier: MIT
// Usage: pty_until TEXT PROGRAM [ARGUMENT...]
//
// Runs PROGRAM on a new pseudo-terminal, as a person at a terminal would,
// and returns as soon as TEXT has appeared in what it wrote, killing it if it
// is still running; with TEXT empty, when it has ended. Exits 0 when TEXT was
// seen (or, with TEXT empty, the program ended), 1 otherwise. The start-up
// figures time this against the same for `git-cmt -author`.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: pty_until TEXT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const std::string_view text = argv[1];
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("exec");
    _exit(127);
  }
  std::string seen;
  bool found = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program and its terminal are gone
    seen.append(buffer, static_cast<size_t>(n));
    if (!text.empty() && seen.find(text) != std::string::npos) {
      found = true;
      kill(child, SIGKILL);
      break;
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  close(terminal);
  return (text.empty() ? WIFEXITED(status) : found) ? 0 : 1;
}
