// SPDX-License-Identifier: MIT
#include "cli/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace gitcmt {

void PrepareProcess() {
  // Each of descriptors 0, 1 and 2 that is closed is opened on /dev/null, so a file the tool opens
  // later cannot take its number.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // open() takes the lowest free number, which is `fd` itself.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
  // With SIGPIPE ignored, writing to a closed pipe makes write fail with EPIPE, and xsputn below
  // stops at that failure.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool StandardStreamsAreTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// The std::ostream base is built before buf_, so it starts with no buffer and buf_ is installed
// once it exists.
FdOstream::FdOstream(int fd) : std::ostream(nullptr), buf_(fd) { rdbuf(&buf_); }

// Buf sets no put area, so each single character arrives here; an end-of-file value writes nothing
// and still reports success.
FdOstream::Buf::int_type FdOstream::Buf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize FdOstream::Buf::xsputn(const char* data, std::streamsize size) {
  const char* next = data;
  const char* end = data + size;
  while (next < end) {
    ssize_t n = ::write(fd_, next, static_cast<size_t>(end - next));
    if (n > 0) {
      next += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {fd_, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) break;
    } else {
      break;
    }
  }
  // Reports all `size` bytes as written even when a write failed, so the stream does not go bad.
  return size;
}

}  // namespace gitcmt
