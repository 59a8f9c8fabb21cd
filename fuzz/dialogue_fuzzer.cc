// SPDX-License-Identifier: MIT
// Fuzzes the line reader through the six questions, over any input handed
// out in pieces of any size.
//
// The input: one byte of flags (bit 0: the source is a terminal), one byte
// N, N bytes of piece sizes, then the bytes the questions read. Each read
// gets the next piece size (capped by what is asked for and what is left),
// and once the sizes are used up, whatever is asked for. A piece size of 0
// is the end-of-input key on a terminal and a failed read elsewhere. When
// the bytes are used up, a terminal fails its read (it was closed) and any
// other source is at its end.
//
// Properties: nothing crashes; every answer is a part of the input, found
// after the one before it, without a line feed and without white space at
// its ends; the required answers are not empty, and the optional ones are
// absent rather than empty; InputType returns an entry of the convention, or
// nullptr only when the input has ended, and so do the other required
// questions.
// When no piece size is 0, the answers are also those of a plain model that
// splits the whole input into lines: how the input is cut into reads must
// not change what is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/text.h"
#include "dialogue/dialogue.h"
#include "fuzz/check.h"

namespace {

class PieceSource : public gitcmt::ByteSource {
 public:
  PieceSource(std::string_view sizes, std::string_view data, bool terminal)
      : sizes_(sizes), data_(data), terminal_(terminal) {}

  long Read(char* buffer, size_t size) override {
    FUZZ_CHECK(size > 0);
    if (data_.empty()) return terminal_ ? -1 : 0;
    size_t piece = size;
    if (!sizes_.empty()) {
      piece = static_cast<unsigned char>(sizes_.front());
      sizes_.remove_prefix(1);
      if (piece == 0) return terminal_ ? 0 : -1;
    }
    size_t n = std::min({piece, size, data_.size()});
    std::memcpy(buffer, data_.data(), n);
    data_.remove_prefix(n);
    return static_cast<long>(n);
  }

  bool IsTerminal() const override { return terminal_; }

 private:
  std::string_view sizes_;
  std::string_view data_;
  bool terminal_;
};

// What one run of the six questions gave: the catalogue position of the
// type (-1 when none was chosen) and the other answers, up to the first
// required one that was not given.
struct Answers {
  int type = -1;
  std::optional<std::string> texts[5];
  bool operator==(const Answers&) const = default;
};

// The dialogue as a model over the whole input split into lines: a last line
// without a line feed still counts, and after the last line every answer is
// empty and the input has ended.
Answers Model(std::string_view text) {
  Answers answers;
  bool ended = false;
  auto next = [&]() -> std::string {
    if (text.empty()) {
      ended = true;
      return "";
    }
    size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed == std::string_view::npos) {
      ended = true;
      text = {};
    } else {
      text.remove_prefix(feed + 1);
    }
    return std::string(gitcmt::TrimSpace(line));
  };
  for (;;) {
    std::string answer = next();
    std::string_view digits = answer;
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      digits.remove_prefix(1);
    }
    size_t zeros = digits.find_first_not_of('0');
    if (!negative && !digits.empty() && zeros != std::string_view::npos &&
        digits.size() - zeros == 1 && digits[zeros] >= '1' &&
        digits[zeros] <= '8') {
      answers.type = digits[zeros] - '1';
    }
    const auto& types = gitcmt::DefaultConvention().types;
    for (size_t i = 0; i < types.size(); ++i) {
      if (answer == types[i].Name) answers.type = static_cast<int>(i);
    }
    if (answers.type >= 0) break;
    if (ended) return answers;
  }
  for (int i = 0; i < 2; ++i) {
    for (;;) {
      std::string answer = next();
      // A scope that would break the header is asked for again.
      if (!answer.empty() && (i != 0 || !gitcmt::TypedScopeFault(answer))) {
        answers.texts[i] = answer;
        break;
      }
      if (ended) return answers;
    }
  }
  for (int i = 2; i < 5; ++i) {
    std::string answer = next();
    if (!answer.empty()) answers.texts[i] = answer;
  }
  return answers;
}

// Checks one answer against the input and moves `from` past it.
void CheckAnswer(const std::string& answer, std::string_view input,
                 size_t& from) {
  FUZZ_CHECK(answer.find('\n') == std::string::npos);
  FUZZ_CHECK(gitcmt::TrimSpace(answer) == answer);
  size_t at = input.find(answer, from);
  FUZZ_CHECK(at != std::string_view::npos);
  from = at + answer.size();
}

// Asks the six questions through `reader`, checks each answer against
// `text`, and returns them.
Answers Run(gitcmt::StdinReader& reader, std::ostream& out,
            std::string_view text) {
  Answers answers;
  size_t from = 0;
  const gitcmt::Convention& convention = gitcmt::DefaultConvention();
  const gitcmt::CommitType* type = gitcmt::InputType(reader, out, convention);
  if (type == nullptr) {
    FUZZ_CHECK(reader.Ended());
    return answers;
  }
  const auto* first = convention.types.data();
  FUZZ_CHECK(type >= first && type < first + convention.types.size());
  answers.type =
      static_cast<int>(static_cast<const gitcmt::TypeRule*>(type) - first);

  const auto optional = {gitcmt::InputBody, gitcmt::InputBreakingChange,
                         gitcmt::InputCloses};
  int i = 0;
  for (int required = 0; required < 2; ++required) {
    std::optional<std::string> answer =
        required == 0 ? gitcmt::InputScope(reader, out, convention, type->Name)
                      : gitcmt::InputSubject(reader, out, convention, "");
    if (!answer) {
      FUZZ_CHECK(reader.Ended());
      return answers;
    }
    FUZZ_CHECK(!answer->empty());
    CheckAnswer(*answer, text, from);
    answers.texts[i++] = std::move(answer);
  }
  for (auto ask : optional) {
    std::optional<std::string> answer = ask(reader, out);
    if (answer) {
      FUZZ_CHECK(!answer->empty());
      CheckAnswer(*answer, text, from);
    }
    answers.texts[i++] = std::move(answer);
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 2) return 0;
  const bool terminal = (input[0] & 1) != 0;
  const size_t count = static_cast<unsigned char>(input[1]);
  input.remove_prefix(2);
  if (input.size() < count) return 0;
  const std::string_view sizes = input.substr(0, count);
  // A copy of its own, so that a read past it is seen.
  const std::string text(input.substr(count));

  PieceSource source(sizes, text, terminal);
  gitcmt::StdinReader reader(source);
  std::ostringstream out;
  Answers answers = Run(reader, out, text);
  if (sizes.find('\0') == std::string_view::npos) {
    FUZZ_CHECK(answers == Model(text));
  }
  return 0;
}
