// SPDX-License-Identifier: MIT
// The team's convention as one value: its commit types (with the changelog
// section and the release each one calls for), the rules of the scope and
// the longest header. It is loaded once (config.h reads it from the work
// tree's .git-cmt.toml, or takes `DefaultConvention`) and passed to the
// dialogue, the check and the release modes; nothing else knows the types.
//
// Calling sequence:
//
//   const Convention& convention = DefaultConvention();
//   const TypeRule* type = convention.FindType("feat");
//   if (!convention.ScopeAllowed("ui")) ...
//
// Nothing here fails or touches the system.
#ifndef CONVENTION_RULES_H_
#define CONVENTION_RULES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"

namespace gitcmt {

/// The release that a commit calls for: a type by itself calls for a patch
/// or a minor one at most; a breaking change, a major one.
enum class Bump : uint8_t { kNone, kPatch, kMinor, kMajor };

/// One commit type of a convention: its name and description (the
/// `CommitType` the dialogue lists and a `Commit` refers to), the title of
/// its changelog section (empty: it has none) and the release it calls for.
struct TypeRule : CommitType {
  std::string_view changelog;
  Bump bump = Bump::kNone;
};

/// A package that the team's file lists under [[packages]]. Its views point
/// into the convention's `texts`; a key the entry leaves out has no value.
/// `line` and `column` (from 1) are where its path stands in the file, for
/// a clash that shows only once the workspace's own packages are known.
struct ListedPackage {
  std::string_view path;  ///< relative to the top, without "./" or a final "/"
  std::optional<std::string_view> name;
  std::optional<std::string_view> scope;
  std::optional<std::string_view> tag_prefix;
  size_t line = 0;
  size_t column = 0;
};

/// What the team's file says of the workspace ([workspace] and
/// [[packages]]); workspace/ reads the packages themselves.
struct WorkspaceRules {
  /// Each package its own version, tags and changelog.
  bool independent = false;
  /// -check refuses a package's scope when the commit does not touch the
  /// package.
  bool check_scope = false;
  /// The listed packages, in the file's order, no path twice.
  std::vector<ListedPackage> packages;
  /// The file's name as the diagnostics show it (".git-cmt.toml").
  std::string_view file;
};

/// A convention. Its views point into `texts` (or into the program's own
/// constants), which copies share, so a copy or a moved value stays valid;
/// a `TypeRule` keeps its address when the value is moved.
struct Convention {
  /// The types, in the order they are listed and numbered from 1.
  std::vector<TypeRule> types;
  /// Whether a header must have a scope; without one it is "type: subject".
  bool scope_required = true;
  /// The team's scopes, offered first by the dialogue.
  std::vector<std::string_view> scopes;
  /// Whether a scope outside `scopes` is allowed.
  bool other_scopes = true;
  /// The most characters a header may have.
  std::optional<size_t> max_length;
  /// The workspace's settings and listed packages.
  WorkspaceRules workspace;
  /// Where the texts of a convention read from a file live.
  std::shared_ptr<const std::deque<std::string>> texts;

  /// The type named exactly `name` (case matters), or nullptr.
  [[nodiscard]] const TypeRule* FindType(std::string_view name) const;
  /// The type whose name is `name` in any case of its ASCII letters, or
  /// nullptr.
  [[nodiscard]] const TypeRule* FindTypeIgnoringCase(
      std::string_view name) const;
  /// Whether `scope` may stand in a header: a listed one, or any when others
  /// are allowed; the empty scope when none is required.
  [[nodiscard]] bool ScopeAllowed(std::string_view scope) const;
};

/// The convention of a work tree without a .git-cmt.toml: the eight types
/// feat, fix, docs, style, refactor, perf, test and chore with their
/// descriptions; changelog sections for feat, fix and perf titled by their
/// descriptions; a minor release for feat and a patch for fix and perf; a
/// scope required, any scope allowed, no limit on the header.
[[nodiscard]] const Convention& DefaultConvention();

/// The number of characters in `text` (a byte that is not part of valid
/// UTF-8 counts as one).
[[nodiscard]] size_t CharacterCount(std::string_view text);

/// The line and the column (in characters), both from 1, of the byte at
/// `offset` of `text` (its end, past it).
[[nodiscard]] std::pair<size_t, size_t> LineAndColumn(std::string_view text,
                                                      size_t offset);

/// The line that tells a header of `length` characters is over `limit`:
/// "头部超过 100 个字符（现为 117 个）".
[[nodiscard]] std::string HeaderTooLong(size_t limit, size_t length);

/// The titles of the changelog's own sections, which no type may take.
inline constexpr std::string_view kBreakingSection = "不兼容的变动";
inline constexpr std::string_view kRevertSection = "撤销";

/// The most names a diagnostic lists; the rest are counted.
inline constexpr size_t kMostListedNames = 20;

/// The names `name(0)` to `name(count - 1)` joined by "、", at most
/// `kMostListedNames` of them and then "…（还有 N 个）" for the rest.
[[nodiscard]] std::string NameList(
    size_t count, const std::function<std::string_view(size_t)>& name);

/// The line that tells `scope` is not one of the listed `scopes`:
/// "范围 'x' 不在 .git-cmt.toml 列出的范围中：a、b、c" (the list as
/// `NameList` gives it).
[[nodiscard]] std::string ScopeNotListed(
    std::string_view scope, const std::vector<std::string_view>& scopes);

/// Why `scope` cannot stand between the parentheses of a header, which
/// would then break or be read with another scope: white space at its ends
/// ("范围 \"x \" 的首尾有空白，范围的首尾不能有空白"), a control character
/// or a line break, or one of "(", ")" and ":". No value when it can (the
/// empty scope too: whether one is needed is the convention's rule). A
/// team's listed scopes are held to this.
[[nodiscard]] std::optional<std::string> ScopeFault(std::string_view scope);

/// Why a scope typed into the dialogue cannot be taken: it holds ")", so
/// that its header could be read back with another scope ("a): b" makes
/// "feat(a): b): s"), told as `ScopeFault` tells it. The answer is otherwise
/// kept as typed. No value when it can be taken.
[[nodiscard]] std::optional<std::string> TypedScopeFault(
    std::string_view scope);

/// The listed scope that `scope` was probably meant to be: one that differs
/// from it only in the case of ASCII letters, else the nearest one at most
/// two edits (of a character each) away, and not all of it, or an empty
/// view.
[[nodiscard]] std::string_view CloseScope(
    std::string_view scope, const std::vector<std::string_view>& scopes);

/// The optimal string alignment distance of two words, counting bytes, or
/// characters.
[[nodiscard]] size_t EditDistance(std::string_view a, std::string_view b);
[[nodiscard]] size_t EditDistance(std::u32string_view a, std::u32string_view b);

}  // namespace gitcmt

#endif  // CONVENTION_RULES_H_
