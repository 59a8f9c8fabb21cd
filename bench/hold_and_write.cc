// hold_and_write FILE: reads standard input, a regular file, whole into one
// buffer of its size, writes the buffer to FILE, which must not exist, and
// removes FILE again. It is the least that a program has to do which holds a
// text in memory before it writes it out, as git-cmt does with a message:
// bench/run shows it beside the huge-answer figures as a reference.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char* argv[]) {
  struct stat info;
  if (argc != 2 || fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fputs("usage: hold_and_write FILE < REGULAR-FILE\n", stderr);
    return 2;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  std::unique_ptr<char[]> buffer(new char[size]);
  size_t held = 0;
  while (held < size) {
    // As git-cmt's line reader does, 4096 bytes a read.
    ssize_t n = read(STDIN_FILENO, buffer.get() + held,
                     size - held < 4096 ? size - held : 4096);
    if (n <= 0) break;
    held += static_cast<size_t>(n);
  }
  int fd = open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (size_t written = 0; written < held;) {
    ssize_t n = write(fd, buffer.get() + written, held - written);
    if (n <= 0) {
      std::perror(argv[1]);
      return 1;
    }
    written += static_cast<size_t>(n);
  }
  close(fd);
  unlink(argv[1]);
  return 0;
}
