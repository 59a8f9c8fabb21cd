// SPDX-License-Identifier: MIT
// Writing the tool's lines, and splitting the NUL-separated output of git.
//
// Calling sequence:
//
//   WriteLine(err, "范围内没有任何提交");
//   RecordSplitter records;
//   records.Feed(chunk, [](std::string_view record) { ... });
//
// Nothing here fails: a stream that cannot be written to keeps its own
// state, as streams do.
#ifndef BASE_OUTPUT_H_
#define BASE_OUTPUT_H_

#include <ostream>
#include <string>
#include <string_view>

namespace gitcmt {

/// Writes `text` and a line feed to `stream` in one write, and flushes it,
/// so that a line is never split by what another stream writes.
void WriteLine(std::ostream& stream, std::string_view text);

/// Splits output made of records that each end in a NUL byte (as `git log
/// -z` and `git for-each-ref` give them) as it arrives, holding at most the
/// one record that has begun but not ended.
class RecordSplitter {
 public:
  /// Takes the next `chunk` and calls `take` with each record that it
  /// completes, without its NUL. A record that lies whole in `chunk` is
  /// handed out where it is, without being copied.
  template <typename Take>
  void Feed(std::string_view chunk, Take&& take) {
    while (!chunk.empty()) {
      const size_t end = chunk.find('\0');
      if (end == std::string_view::npos) {
        record_.append(chunk);
        return;
      }
      if (record_.empty()) {
        take(chunk.substr(0, end));
      } else {
        record_.append(chunk.substr(0, end));
        take(std::string_view(record_));
        record_.clear();
      }
      chunk.remove_prefix(end + 1);
    }
  }

  /// Whether a record has begun but not ended.
  [[nodiscard]] bool Pending() const { return !record_.empty(); }

 private:
  std::string record_;
};

}  // namespace gitcmt

#endif  // BASE_OUTPUT_H_
