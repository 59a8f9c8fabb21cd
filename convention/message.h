// SPDX-License-Identifier: MIT
// Reading a commit message as git stores it: the clean-up that git gives a
// message (and the settings of git that decide it), the headers that git
// writes itself or that are meant to be squashed away, and the footers.
//
// Calling sequence, for one message:
//
//   GitSettings settings;  // from git, if CommentsMayMatter(text)
//   CleanupRules rules = RulesFor(settings, editor_used, text);
//   std::vector<MessageLine> lines = CleanUp(text, rules);
//   if (IsSkippedHeader(lines.front().text)) ...
//
// Nothing here fails or touches the system.
#ifndef CONVENTION_MESSAGE_H_
#define CONVENTION_MESSAGE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
/// revert), "fixup! ", "squash! ", "amend! ", only a version number such
/// as "1.2.3" or "v2.0.0-rc.1", or the release commit of -bump,
/// "chore(release): " and a version number.
[[nodiscard]] bool IsSkippedHeader(std::string_view header);

/// What the paragraphs under a header say.
struct Footers {
  /// The note of a breaking change: the text of the first paragraph that
  /// starts with "BREAKING CHANGE:" or "BREAKING-CHANGE:" (the rest of its
  /// first line, trimmed, and its further lines); no value when there is
  /// none or it is empty.
  std::optional<std::string> breaking;
  /// The numbers of the issues it closes ("12"), in order, each once: the
  /// "#N" of lines that start with "Closes ", "Fixes " or "Resolves " (the
  /// dialogue's "Closes fix ..." among them), in any case.
  std::vector<std::string> closes;
};

/// Reads the footers of a cleaned-up message whose first line is the
/// header.
[[nodiscard]] Footers ReadFooters(std::span<const MessageLine> lines);

/// The commit that a revert names in its line "This reverts commit <id>.",
/// or an empty view.
[[nodiscard]] std::string_view RevertedCommit(
    std::span<const MessageLine> lines);

/// Adds the number of each "#N" in `text` (N one or more ASCII digits) to
/// `numbers`, unless it is there already.
void AddIssueNumbers(std::string_view text, std::vector<std::string>& numbers);

}  // namespace gitcmt

#endif  // CONVENTION_MESSAGE_H_
