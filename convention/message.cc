// SPDX-License-Identifier: MIT
#include "convention/message.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace gitcmt {
namespace {

// The scissors line without its comment string: CleanUp puts rules.comment in front of it, and
// AutoComment compares it with a line minus that line's first character.
constexpr std::string_view kCutLine =
    " ------------------------ >8 ------------------------";
// The characters that git tries, in this order, for core.commentChar=auto.
constexpr std::string_view kAutoCandidates = "#;@!$%^&|:";

// git's own idea of white space at the end of a line (its isspace()).
constexpr std::string_view kTrailingSpace = " \t\n\r";

// The four ranges together cover every printable ASCII character that is not a letter, a digit or
// a space, so any one-byte comment character that git accepts passes.
bool IsAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') ||
         (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// '+' is not among these characters, so a pre-release part stops where a build part begins, and
// the loop below then reads that part under the '+' mark.
bool IsVersionTagChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '.' || c == '-';
}

// "1.2.3", "v2.0.0-rc.1", "1.0.0+build.5": two or more numbers joined by
// dots, then optional pre-release and build parts.
bool IsVersion(std::string_view text) {
  // At most one leading 'v' is dropped, so "vv1.2" fails at the first digit check.
  if (text.starts_with('v')) text.remove_prefix(1);
  size_t numbers = 0;
  // Each pass reads one run of digits. It goes on only past a dot that has a digit after it, so a
  // trailing dot stays in `text`.
  while (true) {
    size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) ++digits;
    // This catches a text that does not start with a digit, and a dot that is not followed by a
    // number.
    if (digits == 0) return false;
    ++numbers;
    text.remove_prefix(digits);
    // Example "1.2.": it reads 1, then 2, and then finds "." with nothing after it, so it breaks.
    // numbers is 2, but the "." left over fails the empty check at the end.
    if (!text.starts_with('.') || text.size() < 2 || !IsDigit(text[1])) break;
    text.remove_prefix(1);
  }
  // A single number such as "1" or "v1" is not a version.
  if (numbers < 2) return false;
  // '-' is tried before '+', so a pre-release must come before a build part. In "1.0.0+build.5"
  // the '-' is skipped and '+' takes "build.5".
  for (char mark : {'-', '+'}) {
    if (!text.starts_with(mark)) continue;
    text.remove_prefix(1);
    size_t n = 0;
    while (n < text.size() && IsVersionTagChar(text[n]) &&
           !(mark == '-' && text[n] == '+')) {
      ++n;
    }
    // A mark with nothing after it, as in "v1.2-", rejects the text.
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  // Anything left over, such as " release" in "1.2.3 release", means the whole text is not a
  // version.
  return text.empty();
}

// What follows "chore(release): " in a commit of -bump: a version, a
// package's tag ("create-vite@9.1.2", "@org/ui@1.0.0"), or, for a release of
// many packages, "发布 N 个包".
bool IsReleaseSubject(std::string_view subject) {
  if (IsVersion(subject)) return true;
  if (const size_t at = subject.rfind('@');
      at != std::string_view::npos && at > 0 &&
      subject.substr(0, at).find_first_of(" \t") == std::string_view::npos &&
      IsVersion(subject.substr(at + 1))) {
    return true;
  }
  constexpr std::string_view kMany = "发布 ";
  constexpr std::string_view kPackages = " 个包";
  if (!subject.starts_with(kMany) || !subject.ends_with(kPackages)) {
    return false;
  }
  // The sizes are byte lengths of the UTF-8 literals, so `count` is exactly the text between the
  // two fixed parts.
  const std::string_view count = subject.substr(
      kMany.size(), subject.size() - kMany.size() - kPackages.size());
  // The count must be a number without a leading zero. This rejects "发布 0 个包", "发布  个包" (empty)
  // and "发布 N 个包".
  return !count.empty() && count.front() != '0' &&
         count.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr std::string_view kRevertsCommit = "This reverts commit ";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// The line starts with `word` and a space, in any case of its letters.
bool StartsWithWord(std::string_view line, std::string_view word) {
  // Checking the size first keeps line[word.size()] in range. "Closes #1" matches, but "Closes"
  // alone and "Closesfix" do not.
  return line.size() > word.size() && line[word.size()] == ' ' &&
         EqualIgnoringAsciiCase(line.substr(0, word.size()), word);
}

// The note of a "BREAKING CHANGE:" paragraph that starts at `lines[first]`:
// the rest of that line and the lines up to the paragraph's end.
std::string BreakingNote(std::span<const MessageLine> lines, size_t first,
                         size_t prefix) {
  // The note's first line is trimmed. The later lines are appended as they are, up to the first
  // empty line, which CleanUp leaves as the only sign of a paragraph break.
  std::string note(TrimSpace(lines[first].text.substr(prefix)));
  for (size_t i = first + 1; i < lines.size() && !lines[i].text.empty(); ++i) {
    note += '\n';
    note += lines[i].text;
  }
  return note;
}

}  // namespace

Footers ReadFooters(std::span<const MessageLine> lines) {
  Footers footers;
  // The scan starts at 1 so that the header is never read as a footer.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    const bool starts_paragraph = i == 1 || lines[i - 1].text.empty();
    // Once a note is found, later breaking paragraphs are ignored, so only the first counts.
    if (!footers.breaking && starts_paragraph) {
      for (std::string_view token : {"BREAKING CHANGE:", "BREAKING-CHANGE:"}) {
        if (text.starts_with(token)) {
          footers.breaking = BreakingNote(lines, i, token.size());
          break;
        }
      }
    }
    // The issue check runs on every line, lines of the breaking paragraph included, so a "Closes
    // #3" anywhere below the header is collected.
    if (StartsWithWord(text, "closes") || StartsWithWord(text, "fixes") ||
        StartsWithWord(text, "resolves")) {
      AddIssueNumbers(text, footers.closes);
    }
  }
  // A paragraph of just "BREAKING CHANGE:" gives an empty note, which is dropped so that
  // `breaking` has a value only when something was said.
  if (footers.breaking && footers.breaking->empty()) footers.breaking.reset();
  return footers;
}

std::string_view RevertedCommit(std::span<const MessageLine> lines) {
  for (const MessageLine& line : lines) {
    // Only the first line with the exact phrase counts; later ones are never looked at.
    if (!line.text.starts_with(kRevertsCommit)) continue;
    const std::string_view id = line.text.substr(kRevertsCommit.size());
    size_t n = 0;
    while (n < id.size() && IsHex(id[n])) ++n;
    // Only the leading run of hex digits is taken: "abc123." gives "abc123". A line with no hex
    // after the phrase gives an empty view, the same as no line at all.
    return id.substr(0, n);
  }
  return {};
}

void AddIssueNumbers(std::string_view text, std::vector<std::string>& numbers) {
  // The search resumes just after each '#', so "##12" still finds the second '#'.
  for (size_t at = text.find('#'); at != std::string_view::npos;
       at = text.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // A '#' not followed by a digit, as in "#x", adds nothing.
    if (end == at + 1) continue;
    std::string number(text.substr(at + 1, end - at - 1));
    // The linear search keeps numbers in the order first seen and each once: "#12, #12 and #7"
    // adds "12" and then "7".
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(std::move(number));
    }
  }
}

GitSettings ParseConfigList(std::string_view output) {
  GitSettings settings;
  while (!output.empty()) {
    size_t end = output.find('\0');
    std::string_view entry = output.substr(0, end);
    // The last entry may lack its NUL. When find returns npos, the whole rest is consumed so that
    // the loop ends.
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
    size_t feed = entry.find('\n');
    // An entry without a line feed, such as a key set with no value, carries nothing and is
    // skipped.
    if (feed == std::string_view::npos) continue;
    std::string_view key = entry.substr(0, feed);
    std::string value(entry.substr(feed + 1));
    // Both keys feed one field, so whichever of them comes later in the output decides the comment
    // string.
    if (key == "core.commentchar" || key == "core.commentstring") {
      settings.comment = std::move(value);
    } else if (key == "commit.cleanup") {
      settings.cleanup = std::move(value);
    }
  }
  return settings;
}

bool CommentsMayMatter(std::string_view text) {
  bool header_seen = false;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    // The check comes before the header_seen test, so the line just after the header is also
    // checked. Any line before the header is checked too, blank ones included.
    if (!line.empty() && IsAsciiPunctuation(line.front())) return true;
    // Example "feat(ui): a\nbody\n# c\n": "feat…" sets header_seen, "body" starts with no
    // punctuation, and the scan returns false before reaching "# c".
    if (header_seen) return false;
    // A line holding only spaces, tabs or carriage returns does not count as the header, so the
    // loop keeps going.
    header_seen = line.find_first_not_of(kTrailingSpace) != std::string::npos;
  }
  return false;
}

CleanupRules RulesFor(const GitSettings& settings, bool editor_used,
                      std::string_view text) {
  CleanupRules rules;
  // When commit.cleanup is unset, the mode is "default".
  const std::string mode = settings.cleanup.value_or("default");
  rules.verbatim = mode == "verbatim";
  // git cuts a verbose commit's message at the scissors line whatever the
  // clean-up; the line is only there when an editor showed the diff.
  rules.cut_at_scissors = editor_used;
  if (mode == "strip") {
    rules.strip_comments = true;
  } else if (mode != "verbatim" && mode != "whitespace" && mode != "scissors") {
    rules.strip_comments = editor_used;
  }
  // An empty comment setting leaves the default "#" in place.
  if (settings.comment && !settings.comment->empty()) {
    rules.comment =
        *settings.comment == "auto" ? AutoComment(text) : *settings.comment;
  }
  return rules;
}

std::string AutoComment(std::string_view text) {
  // starts[k] records whether some line begins with the k-th candidate.
  std::array<bool, kAutoCandidates.size()> starts{};
  std::optional<char> scissors;
  std::optional<char> last;
  ForEachLine(text, [&](std::string_view line, size_t) {
    if (line.empty()) return;
    size_t k = kAutoCandidates.find(line.front());
    if (k == std::string_view::npos) return;
    starts[k] = true;
    last = line.front();
    // Only the first scissors line is recorded; a later one with another character does not
    // replace it.
    if (line.substr(1) == kCutLine && !scissors) scissors = line.front();
  });
  // A scissors line is written by git with its own comment character, so it decides the result
  // outright.
  if (scissors) return std::string(1, *scissors);
  size_t used = 0;
  while (used < starts.size() && starts[used]) ++used;
  // With no candidate in use, git's comments never appeared. With only '#' in use, those '#' lines
  // must be git's, so "#" is returned in both cases.
  if (used <= 1) return "#";
  // Git writes its comments last, so the last candidate line belongs to git when that character
  // lies within the run. Example "x\n#1\n;2\n@ Please\n": used is 3, last is '@', and '@' is
  // returned.
  if (last && kAutoCandidates.find(*last) < used) return std::string(1, *last);
  // Example "x\n#1\n; Please\n;\n$ user\n": used is 2 and the last character '$' lies outside the
  // run, so ';', the run's last candidate, is returned.
  return std::string(1, kAutoCandidates[used - 1]);
}

std::vector<MessageLine> CleanUp(std::string_view text,
                                 const CleanupRules& rules) {
  if (rules.cut_at_scissors) {
    // The line feed is part of the pattern, so a scissors line at the very end without its feed
    // stays as text.
    const std::string cut = rules.comment + std::string(kCutLine) + "\n";
    if (text.starts_with(cut)) {
      text = {};
    } else if (size_t at = text.find("\n" + cut); at != std::string::npos) {
      text = text.substr(0, at + 1);
    }
  }
  std::vector<MessageLine> lines;
  if (rules.verbatim) {
    ForEachLine(text, [&](std::string_view line, size_t number) {
      lines.push_back({line, number});
    });
    return lines;
  }
  // A value of 0 means no blank line is pending; line numbers start at 1, so no real line is 0.
  size_t blank = 0;  // the number of the last blank line not yet kept
  ForEachLine(text, [&](std::string_view line, size_t number) {
    if (rules.strip_comments && line.starts_with(rules.comment)) return;
    size_t end = line.find_last_not_of(kTrailingSpace);
    if (end == std::string_view::npos) {
      blank = number;
      return;
    }
    if (blank != 0 && !lines.empty()) lines.push_back({{}, blank});
    blank = 0;
    // Each kept line ends at its last character that is not a space, tab, CR or LF.
    lines.push_back({line.substr(0, end + 1), number});
  });
  return lines;
}

bool IsSkippedHeader(std::string_view header) {
  constexpr std::string_view kMerges[] = {
      "Merge branch '",
      "Merge branches '",
      "Merge tag '",
      "Merge tags '",
      "Merge remote-tracking branch '",
      "Merge remote-tracking branches '",
      "Merge commit '",
      "Merge commits '",
      "Merge pull request #",
  };
  for (std::string_view start : kMerges) {
    if (header.starts_with(start)) return true;
  }
  // These are matched by prefix alone, so the " (#12)" that follows a quoted revert header does
  // not matter.
  for (std::string_view start :
       {"Revert \"", "Reapply \"", "fixup! ", "squash! ", "amend! "}) {
    if (header.starts_with(start)) return true;
  }
  // What -bump commits, which passes whatever types a team has.
  constexpr std::string_view kReleaseCommit = "chore(release): ";
  // A release prefix is decided by its subject alone; such a header never falls through to the
  // plain version check.
  if (header.starts_with(kReleaseCommit)) {
    return IsReleaseSubject(header.substr(kReleaseCommit.size()));
  }
  return IsVersion(header);
}

}  // namespace gitcmt
