// SPDX-License-Identifier: MIT
// The check of commit messages against the convention, as plain functions
// over texts: the clean-up that git gives a message before it stores it,
// the rules of the header, and the diagnostics in the compilers' format.
// Reading the message and asking git for its settings happen in run.h; what
// is here touches no file, process or terminal.
//
// Calling sequence, for one message:
//
//   GitSettings settings;  // from git, if CommentsMayMatter(text)
//   CleanupRules rules = RulesFor(settings, editor_used, text);
//   std::vector<MessageLine> lines = CleanUp(text, rules);
//   CheckResult result = CheckLines(lines);
//   WriteProblems(file_name, result, {}, colour, err);
//
// Nothing fails here: a message that breaks a rule is told by the problems
// of the result.
#ifndef CHECK_CHECK_H_
#define CHECK_CHECK_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convention/convention.h"

namespace gitcmt {

/// The settings of git that decide how it cleans up a message.
struct GitSettings {
  /// core.commentChar or core.commentString, whichever was set last.
  std::optional<std::string> comment;
  /// commit.cleanup.
  std::optional<std::string> cleanup;
};

/// Reads the output of `git config -z --get-regexp` (entries of the form
/// "key\nvalue\0") for core.commentchar, core.commentstring and
/// commit.cleanup; the last entry of each wins, as it does for git.
[[nodiscard]] GitSettings ParseConfigList(std::string_view output);

/// Tells whether git's comment settings can change the verdict on `text`:
/// whether a line that decides it (the blank lines at the start, the first
/// other line, which is the header, and the line after it) starts with an
/// ASCII punctuation character, as git's comment strings do. Below those,
/// dropping comment lines or cutting at the scissors line changes nothing
/// that is checked; when no such line starts so, git need not be asked.
[[nodiscard]] bool CommentsMayMatter(std::string_view text);

/// How a message is cleaned up before it is checked.
struct CleanupRules {
  bool verbatim = false;         ///< keep every byte (commit.cleanup=verbatim)
  bool strip_comments = false;   ///< drop the lines that start with `comment`
  bool cut_at_scissors = false;  ///< drop everything from the scissors line
  std::string comment = "#";     ///< the comment string
};

/// Returns the clean-up that git gives the message `text` of a commit-msg
/// hook, as far as the hook can tell: comment lines go when an editor was
/// opened (`editor_used`, which git tells a hook by setting GIT_EDITOR to
/// ":" when none is) and commit.cleanup is unset, "default" or "strip", or
/// whenever it is "strip"; nothing goes with "verbatim"; the message is cut
/// at the scissors line whenever an editor was opened. A comment setting of
/// "auto" is resolved with `AutoComment`.
[[nodiscard]] CleanupRules RulesFor(const GitSettings& settings,
                                    bool editor_used, std::string_view text);

/// Returns the comment character that git chose for "auto" when it wrote
/// `text`: the first of "#;@!$%^&|:" that no line of the user's started
/// with. Since the comment lines are in `text` too, this is the character
/// of a scissors line when there is one, and otherwise, of the characters
/// that all start lines, the first ones of the list, the one that starts
/// the last such line (git writes its comments after the user's text).
[[nodiscard]] std::string AutoComment(std::string_view text);

/// One line of a cleaned-up message, a view into the original text without
/// its line feed, with its number there (counted from 1).
struct MessageLine {
  std::string_view text;
  size_t number = 0;
};

/// Cleans `text` up as git does: the scissors line ("<comment> " followed
/// by "------------------------ >8 ------------------------" and a line
/// feed) and all after it go when `rules` say so, then the comment lines;
/// each line loses its trailing spaces, tabs, carriage returns and line
/// feed; blank lines at the start and the end go, and runs of them become
/// one. Verbatim rules keep every line as it is.
[[nodiscard]] std::vector<MessageLine> CleanUp(std::string_view text,
                                               const CleanupRules& rules);

/// Tells whether `header` is one that git writes itself or that is meant
/// to be squashed away, and so is not checked: "Merge branch '...",
/// "Merge tag '...", "Merge remote-tracking branch '...", "Merge commit
/// '..." (and their plurals), "Merge pull request #...", a header that
/// starts with 'Revert "' or 'Reapply "' (whatever follows the quoted
/// header, such as the " (#12)" a hosting site adds when it squashes a
/// revert), "fixup! ", "squash! ", "amend! ", or only a version number such
/// as "1.2.3" or "v2.0.0-rc.1".
[[nodiscard]] bool IsSkippedHeader(std::string_view header);

/// One broken rule: where (line and column, counting characters from 1),
/// what was found and what is allowed, and the line it is on.
struct Problem {
  size_t line = 0;
  size_t column = 0;
  std::string text;
  std::string_view source;
};

/// How a message fared.
struct CheckResult {
  enum class Verdict {
    kConforms,
    kSkipped,
    kBroken
  } verdict = Verdict::kConforms;
  std::vector<Problem> problems;
  /// The header as it was meant, when its problem is only full-width
  /// punctuation that a Chinese input method typed in place of the
  /// grammar's own (see `CheckLines`): the header with those characters
  /// half-width, which conforms. Empty for every other verdict and problem.
  std::optional<std::string> corrected_header;
};

/// Checks a cleaned-up message: the header is "TYPE(SCOPE): SUBJECT" or
/// "TYPE(SCOPE)!: SUBJECT" as `ParseHeader` reads it, with a type of the
/// catalogue written exactly, a scope that is not empty and has no white
/// space at either end, and a subject that is not empty and does not start
/// with white space; a second line, when there is one, is empty. An empty
/// message and the headers of `IsSkippedHeader` are skipped. At most one
/// problem of the header is told (the first), and one of the second line.
/// A header that would conform if its "（", "）", "！" and "：" where the
/// grammar has "(", ")", "!" and ":", and a U+3000 right after that colon,
/// were half-width (a full-width colon may also lack the space) is told by
/// the first of those characters, with the corrected header as the
/// suggestion and in `corrected_header`; full-width characters in the scope
/// and the subject stay as they are. A would-be type that holds white space
/// or a quote is never named as a type: the header is told as not of the
/// form.
[[nodiscard]] CheckResult CheckLines(std::span<const MessageLine> lines);

/// Returns the reading of the header `line` that the check accepts (the
/// first one whose type, scope and subject keep the rules of `CheckLines`),
/// or no value when none does.
[[nodiscard]] std::optional<Header> ConformingHeader(std::string_view line);

/// Returns the type of the catalogue that `word` was probably meant to be
/// ("feature", "fixes", "doc", "Feat", "feat " ...), or an empty view.
[[nodiscard]] std::string_view CloseType(std::string_view word);

/// Writes each problem of `result` as the compilers do:
/// "<where>:<line>:<column>: 错误: <text>", then the line it is on and a
/// caret under the column. `header`, when given and the problem is not on
/// it, is written above the line, to name the commit. With `colour`, the
/// location is bold, "错误:" red and the caret green.
void WriteProblems(std::string_view where, const CheckResult& result,
                   std::optional<std::string_view> header, bool colour,
                   std::ostream& err);

/// Splits the output of `git log -z --format="%h %p%n%B"` into commits as
/// it arrives, holding one commit at a time.
class LogSplitter {
 public:
  /// One commit: its short id, how many parents it has, and its message.
  struct Entry {
    std::string_view id;
    size_t parents = 0;
    std::string_view message;
  };

  /// Takes the next `chunk` of the output and calls `take` with each commit
  /// that it completes.
  template <typename Take>
  void Feed(std::string_view chunk, Take&& take) {
    while (!chunk.empty()) {
      size_t end = chunk.find('\0');
      record_.append(chunk.substr(0, end));
      if (end == std::string_view::npos) return;
      take(Split(record_));
      record_.clear();
      chunk.remove_prefix(end + 1);
    }
  }

  /// Tells whether a commit has begun but not ended.
  [[nodiscard]] bool Pending() const { return !record_.empty(); }

 private:
  static Entry Split(std::string_view record);
  std::string record_;
};

/// Returns the line that ends a range check: how many commits were checked,
/// how many of them were skipped and how many do not conform.
[[nodiscard]] std::string RangeSummary(size_t checked, size_t skipped,
                                       size_t broken);

}  // namespace gitcmt

#endif  // CHECK_CHECK_H_
