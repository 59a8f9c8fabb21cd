// SPDX-License-Identifier: MIT
// The check of commit messages against the team's convention, as plain
// functions over texts: the rules of the header over what convention/ read
// of the message, and the diagnostics in the compilers' format.
// Reading the message and asking git for its settings happen in run.h; what
// is here touches no file, process or terminal.
//
// Calling sequence, for one message:
//
//   GitSettings settings;  // from git, if CommentsMayMatter(text)
//   CleanupRules rules = RulesFor(settings, editor_used, text);
//   std::vector<MessageLine> lines = CleanUp(text, rules);
//   CheckResult result = CheckLines(lines, convention);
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

#include "base/output.h"
#include "convention/convention.h"
#include "convention/header.h"
#include "convention/message.h"
#include "convention/rules.h"
#include "workspace/workspace.h"

namespace gitcmt {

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

/// Checks a cleaned-up message against `convention`. The header is read
/// as `HeaderReadings` reads it: its type is one of the convention's,
/// written exactly; it has a scope, unless the convention requires none,
/// that is not empty, has no white space at either end and, when the
/// convention allows only its listed scopes, is one of them; its subject is
/// not empty and does not start with white space; and it is no longer than
/// the convention's limit. A second line, when there is one, is empty. An
/// empty message and the headers of `IsSkippedHeader` are skipped. At most
/// one problem of the header is told (the first), and one of the second
/// line. A header that would conform if its full-width punctuation were
/// half-width (see convention/full_width.h) is told by the first of those
/// characters, with the corrected header as the suggestion and in
/// `corrected_header`. A would-be type that holds white space or a quote
/// is never named as a type: the header is told as not of the form. Takes
/// time linear in the header's length, however many readings it has.
[[nodiscard]] CheckResult CheckLines(std::span<const MessageLine> lines,
                                     const Convention& convention);

/// The scope of `header` that names a package when `CheckLines` finds the
/// header conforming; no value for a header without one.
[[nodiscard]] std::optional<std::string_view> ScopeOf(
    const MessageLine& header);

/// The package of `workspace` that the scope of `header`, a header that
/// `CheckLines` found conforming, names; nullptr when it has no scope or
/// the scope names no package.
[[nodiscard]] const Package* NamedPackage(const MessageLine& header,
                                          const Workspace& workspace);

/// The problem of a header whose scope names `named` (see `NamedPackage`)
/// when `touched` (by place in `workspace.packages()`, the packages the
/// commit changes) does not hold it, at the scope's column: "范围 'ui' 指的
/// 是包 @org/ui，但这次提交没有改动它（改动的包：utils、core）", the touched
/// packages by name in the packages' order ("（改动的包：无）" when none).
[[nodiscard]] std::optional<Problem> UntouchedPackage(
    const MessageLine& header, const Package& named, const Workspace& workspace,
    const std::vector<bool>& touched);

/// Returns the type of `convention` that `word` was probably meant to be
/// ("feature", "fixes", "doc", "Feat", "feat " ...), or an empty view.
[[nodiscard]] std::string_view CloseType(std::string_view word,
                                         const Convention& convention);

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
    records_.Feed(chunk,
                  [&take](std::string_view record) { take(Split(record)); });
  }

  /// Tells whether a commit has begun but not ended.
  [[nodiscard]] bool Pending() const { return records_.Pending(); }

  /// One record of the output (without its NUL) as a commit.
  static Entry Split(std::string_view record);

 private:
  RecordSplitter records_;
};

/// Returns the line that ends a range check: how many commits were checked,
/// how many of them were skipped and how many do not conform.
[[nodiscard]] std::string RangeSummary(size_t checked, size_t skipped,
                                       size_t broken);

}  // namespace gitcmt

#endif  // CHECK_CHECK_H_
