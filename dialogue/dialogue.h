// SPDX-License-Identifier: MIT
// The console dialogue: the source of answers and the six questions, over
// the team's convention (convention/rules.h).
//
// Calling sequence: choose one `LineSource` when the program starts (a
// `StdinReader` over standard input, or the terminal editor of editor.h when
// a person is at a terminal), then call `InputType`, `InputScope`,
// `InputSubject`, `InputBody`, `InputBreakingChange` and `InputCloses` in
// that order, all through that source. Each asks its question and reads one
// answer per line; the required ones ask again until they get an acceptable
// answer.
//
// Nothing here fails. The one condition a caller has to know of is the end of
// the input for good (a finished pipe or file, or a failed read): then a
// pending required question cannot be answered any more, and `InputType`,
// `InputScope` and `InputSubject` say so by returning no value instead of
// asking forever. On a terminal the end-of-input key only empties the answer
// being typed, and the question comes back.
#ifndef DIALOGUE_DIALOGUE_H_
#define DIALOGUE_DIALOGUE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/types.h"
#include "convention/rules.h"

namespace gitcmt {

/// The six questions, in the order they are asked. An editor completes the
/// type's name at `kType` and a scope used before at `kScope`.
enum class Question {
  kType,
  kScope,
  kSubject,
  kBody,
  kBreakingChange,
  kCloses
};

/// An answer to each question, indexed by `Question`, that an editor may
/// bring back under Up (taken, say, from a message that was not committed);
/// an empty one brings back the empty line, an absent one nothing.
using RecalledAnswers = std::array<std::optional<std::string>, 6>;

/// Where the questions get their answers: it shows a question and hands out
/// one line as the answer.
class LineSource {
 public:
  virtual ~LineSource() = default;

  /// Shows `text`, the wording of `question` (writing it to `out`, or
  /// drawing it where an editor draws), and replaces `line` with the next
  /// line of input, without its line feed. Returns true when a line feed
  /// ended the line; false when the input ended or a read failed first, in
  /// which case `line` holds what came before (possibly nothing).
  virtual bool ReadAnswer(Question question, std::string_view text,
                          std::ostream& out, std::string& line) = 0;

  /// Tells whether the input has ended for good, so that every later answer
  /// is empty.
  virtual bool Ended() const = 0;
};

/// Where `StdinReader` gets its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  /// Reads at most `size` bytes into `buffer` and returns how many it read:
  /// more than 0, 0 at the end of the input, or -1 when the read failed.
  virtual long Read(char* buffer, size_t size) = 0;

  /// Tells whether the input is a terminal, where the end of the input only
  /// ends the answer being typed and the next read waits for more.
  virtual bool IsTerminal() const = 0;
};

/// A `ByteSource` over an open file descriptor. Interrupted reads are tried
/// again, and a non-blocking descriptor is waited on rather than taken for
/// ended.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd);
  long Read(char* buffer, size_t size) override;
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
};

/// A buffered line reader shared by all questions, so that answers typed
/// ahead or piped in are handed out one line per question and none is lost.
/// A line of any length is read whole; the buffer size is no limit on it.
class StdinReader : public LineSource {
 public:
  static constexpr size_t kBufferSize = 4096;

  explicit StdinReader(ByteSource& source) : source_(source) {}
  StdinReader(const StdinReader&) = delete;
  StdinReader& operator=(const StdinReader&) = delete;

  /// Replaces `line` with the bytes up to the next line feed, which is
  /// consumed and not stored. Returns true when a line feed ended the line;
  /// false when the input ended or a read failed first, in which case `line`
  /// holds what came before (possibly nothing).
  bool ReadLine(std::string& line);

  /// Writes `text` to `out` and reads the answer with `ReadLine`; which
  /// question it is changes nothing.
  bool ReadAnswer(Question question, std::string_view text, std::ostream& out,
                  std::string& line) override;

  /// Tells whether the input has ended for good: a read failed, or a source
  /// that is not a terminal reached its end. Every later read is empty.
  bool Ended() const override { return ended_; }

 private:
  // The most a read asks for once a line has outgrown the buffer.
  static constexpr size_t kLongReadSize = size_t{1} << 20;

  ByteSource& source_;
  // capacity_ bytes: kBufferSize, and kLongReadSize from the first long line
  // on. What the last read of a long line brought past its end stays here
  // for the next lines.
  std::unique_ptr<char[]> buffer_ =
      std::make_unique_for_overwrite<char[]>(kBufferSize);
  size_t capacity_ = kBufferSize;
  size_t start_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
};

/// Writes one line feed: the empty line after every answer.
void NewLine(std::ostream& out);

/// Lists the convention's types as lines of the form "[1] feat:\t新的功能",
/// asks for a type, and returns the one chosen by its number (1 to the
/// number of types, with an optional sign and leading zeros) or by its exact
/// name. Anything else brings an empty line, the list and the question
/// again. Returns nullptr only when the input has ended for good before an
/// acceptable answer.
[[nodiscard]] const CommitType* InputType(LineSource& in, std::ostream& out,
                                          const Convention& convention);

/// Asks for the scope of a commit of the type named `type` and returns the
/// trimmed answer. When the convention lists scopes, they come first, one a
/// line as "[1] 界面", and a number chooses one; a number that is no place
/// in the list brings the list and the question again. An empty answer is
/// asked for again when the convention requires a scope (the question then
/// says "(必填)"), and is the answer otherwise ("(选填)"). Asked for again,
/// each after one line that says why: a scope that would be read back with
/// another (see `TypedScopeFault`), one outside the listed scopes when no
/// other is
/// allowed (the line names them), and one that, with `type`, leaves the
/// header no room for a description under the convention's limit. Returns
/// no value only when the input has ended for good before an acceptable
/// answer.
[[nodiscard]] std::optional<std::string> InputScope(
    LineSource& in, std::ostream& out, const Convention& convention,
    std::string_view type);

/// Asks for the short description and returns the trimmed, non-empty
/// answer; an empty one is asked for again, and so is one that would make
/// the header, `header_start` ("type(scope): ") and it, longer than the
/// convention allows, after a line that says by how much. Returns no value
/// only when the input has ended for good before an acceptable answer.
[[nodiscard]] std::optional<std::string> InputSubject(
    LineSource& in, std::ostream& out, const Convention& convention,
    std::string_view header_start);

/// Asks for the full description and returns the trimmed answer, or no value
/// when it is empty or the input has ended.
[[nodiscard]] std::optional<std::string> InputBody(LineSource& in,
                                                   std::ostream& out);

/// Asks for a note on a breaking change; answers as `InputBody` does.
[[nodiscard]] std::optional<std::string> InputBreakingChange(LineSource& in,
                                                             std::ostream& out);

/// Asks for the issues the commit closes; answers as `InputBody` does.
[[nodiscard]] std::optional<std::string> InputCloses(LineSource& in,
                                                     std::ostream& out);

}  // namespace gitcmt

#endif  // DIALOGUE_DIALOGUE_H_
