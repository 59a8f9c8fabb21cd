// SPDX-License-Identifier: MIT
// ideal_wrapper < MESSAGE: the least that a program has to do which reads a
// commit message of unknown size from standard input and commits it the way
// git-cmt does. It reads the whole input with large reads into one buffer
// that realloc doubles, writes it to a new 0600 file in TMPDIR, runs
// `git commit -F` on that file with both of git's output streams on one
// pipe, reads the pipe to its end, waits for git, removes the file and
// prints what git printed. bench/run times git-cmt's huge answers against it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main() {
  size_t size = 0;
  size_t capacity = size_t{1} << 16;
  char* text = static_cast<char*>(std::malloc(capacity));
  for (;;) {
    if (size == capacity) {
      capacity *= 2;
      text = static_cast<char*>(std::realloc(text, capacity));
    }
    if (text == nullptr) return Fail("realloc");
    ssize_t n = read(STDIN_FILENO, text + size, capacity - size);
    if (n < 0) return Fail("read");
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }

  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  path += "/ideal_wrapper-XXXXXX";
  int file = mkstemp(path.data());  // 0600, new
  if (file < 0) return Fail("mkstemp");
  for (size_t written = 0; written < size;) {
    ssize_t n = write(file, text + written, size - written);
    if (n <= 0) return Fail("write");
    written += static_cast<size_t>(n);
  }
  close(file);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  char* argv[] = {const_cast<char*>("git"), const_cast<char*>("commit"),
                  const_cast<char*>("-F"), path.data(), nullptr};
  pid_t git = 0;
  if (posix_spawnp(&git, "git", &actions, nullptr, argv, environ) != 0) {
    return Fail("git");
  }
  close(ends[1]);
  std::string output;
  char buffer[65536];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(git, &status, 0);
  unlink(path.c_str());
  std::fwrite(output.data(), 1, output.size(), stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
