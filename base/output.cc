// SPDX-License-Identifier: MIT
#include "base/output.h"

namespace gitcmt {

void WriteLine(std::ostream& stream, std::string_view text) {
  std::string line;
  // Reserving text.size() + 1 lets the text and its line feed go into the buffer with at most one
  // allocation.
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  stream.write(line.data(), static_cast<std::streamsize>(line.size()));
  stream.flush();
}

}  // namespace gitcmt
