// SPDX-License-Identifier: MIT
// The process's standard streams, set up so that nothing the tool writes is
// held back and nothing about them can crash it or leak into its files.
#ifndef CLI_CONSOLE_H_
#define CLI_CONSOLE_H_

#include <ostream>
#include <streambuf>

namespace gitcmt {

/// Makes the process safe to run whatever state it was started in:
/// descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
/// file the tool opens later can take their place; SIGPIPE and SIGXFSZ are
/// ignored, so that a broken output or a file-size limit shows as a failed
/// write rather than ending the tool.
void PrepareProcess();

/// Tells whether standard input and standard output are both terminals: a
/// person is at the keyboard and sees what programs draw.
[[nodiscard]] bool StandardStreamsAreTerminal();

/// An output stream that writes straight to a file descriptor, with no
/// buffer in between: what is written is on the screen before the next read.
/// Write errors (a closed or broken output) are ignored.
class FdOstream : public std::ostream {
 public:
  explicit FdOstream(int fd);

 private:
  class Buf : public std::streambuf {
   public:
    explicit Buf(int fd) : fd_(fd) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

   private:
    int fd_;
  };
  Buf buf_;
};

}  // namespace gitcmt

#endif  // CLI_CONSOLE_H_
