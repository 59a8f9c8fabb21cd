// SPDX-License-Identifier: MIT
// Fuzzes the convention and its check. The input is taken three ways:
// - as a header line: each of its `HeaderReadings` gives parts that put
//   back together make the line, and `ReadHeader` takes one of them;
// - as a message: what `ParseCommit` reads back lays out a message that
//   reads back the same, and the check of any message, in either mode,
//   ends with a verdict and diagnostics without a fault;
// - as six answers split at 0x01 bytes and trimmed as the dialogue trims
//   them (one line each, with no NUL byte, which git does not store): the
//   message they lay out passes the check of a commit-msg hook
//   (with and without an editor) and of a range, and reads back into
//   answers that lay it out again; under the default convention, and under
//   one where the scope may be left out (an empty scope answer).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "check/check.h"
#include "check/run.h"
#include "convention/convention.h"
#include "convention/header.h"
#include "convention/rules.h"
#include "fuzz/check.h"

namespace {

using gitcmt::Commit;

void CheckHeaderReadings(std::string_view line) {
  gitcmt::HeaderReadings readings(line);
  size_t count = 0;
  while (std::optional<gitcmt::Header> header = readings.Next()) {
    std::string again(header->type);
    if (header->scoped) again += "(" + std::string(header->scope) + ")";
    again += header->breaking ? "!:" : ":";
    if (!header->subject.empty() || !line.ends_with(':')) {
      again += " " + std::string(header->subject);
    }
    FUZZ_CHECK(again == line);
    ++count;
  }
  if (std::optional<gitcmt::Header> general = gitcmt::ReadHeader(line)) {
    FUZZ_CHECK(count > 0);
    FUZZ_CHECK(gitcmt::IsTypeWord(general->type));
  }
}

// A log source over one message, as git log would give it for one commit.
class OneCommit : public gitcmt::LogSource {
 public:
  explicit OneCommit(const std::string& message)
      : output_("1234567 a\n" + message + std::string(1, '\0')) {}
  long Read(char* buffer, size_t size) override {
    const size_t n = std::min(size, output_.size() - at_);
    output_.copy(buffer, n, at_);
    at_ += n;
    return static_cast<long>(n);
  }
  std::optional<gitcmt::Failure> Finish() override { return std::nullopt; }

 private:
  std::string output_;
  size_t at_ = 0;
};

// The status of the message checks: the hook with and without an editor
// (git's settings left at their defaults), and the range.
std::vector<int> CheckBothWays(const std::string& message,
                               const gitcmt::Convention& convention) {
  std::vector<int> statuses;
  for (bool editor : {true, false}) {
    std::ostringstream err;
    gitcmt::MessageCheckSystem system{
        .editor_used = editor,
        .colour = editor,
        .read_config =
            [](std::string& output) -> std::optional<gitcmt::Failure> {
          output.clear();
          return std::nullopt;
        }};
    statuses.push_back(
        gitcmt::CheckMessageText("m", message, system, convention, err));
  }
  OneCommit log(message);
  std::ostringstream err;
  statuses.push_back(gitcmt::CheckLog("r", log, false, convention, err));
  return statuses;
}

std::optional<std::string> Answer(std::string_view text) {
  std::string_view trimmed = gitcmt::TrimSpace(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  CheckHeaderReadings(input.substr(0, input.find('\n')));

  static const gitcmt::Convention optional_scope = [] {
    gitcmt::Convention convention = gitcmt::DefaultConvention();
    convention.scope_required = false;
    return convention;
  }();
  const gitcmt::Convention& convention =
      size % 2 == 0 ? gitcmt::DefaultConvention() : optional_scope;

  if (std::optional<Commit> read = gitcmt::ParseCommit(input, convention)) {
    const std::string message = gitcmt::GenerateCommit(*read);
    std::optional<Commit> again = gitcmt::ParseCommit(message, convention);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(gitcmt::GenerateCommit(*again) == message);
  }
  for (int status : CheckBothWays(input, convention)) {
    FUZZ_CHECK(status == 0 || status == 1);
  }

  // Six answers: type (by its number modulo 8), scope, subject and the
  // three optional texts; every answer is one line, as the dialogue reads.
  std::vector<std::string_view> parts;
  std::string_view rest(input);
  while (parts.size() < 6) {
    const size_t cut = rest.find('\x01');
    parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  parts.resize(6);
  // git stores no message with a NUL byte in it.
  for (std::string_view part : parts) {
    if (part.find_first_of(std::string_view("\n\0", 2)) !=
        std::string_view::npos) {
      return 0;
    }
  }
  const size_t type =
      parts[0].empty()
          ? 0
          : static_cast<unsigned char>(parts[0][0]) % convention.types.size();
  const std::string no_scope = convention.scope_required ? "x" : "";
  const Commit commit{convention.types[type],
                      Answer(parts[1]).value_or(no_scope),
                      Answer(parts[2]).value_or("x"),
                      Answer(parts[3]),
                      Answer(parts[4]),
                      Answer(parts[5])};
  const std::string message = gitcmt::GenerateCommit(commit);
  for (int status : CheckBothWays(message, convention)) {
    FUZZ_CHECK(status == 0);
  }
  std::optional<Commit> read = gitcmt::ParseCommit(message, convention);
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(gitcmt::GenerateCommit(*read) == message);
  return 0;
}
