// SPDX-License-Identifier: MIT
// The scope that the dialogue proposes at a terminal, worked out from the
// paths of the staged changes: the scope of the package that holds them all,
// or else the scope that the commits which touched them used most. Plain
// functions over strings; the git runs that feed them are the caller's.
//
// Calling sequence (in a child of the tool's, while the type is chosen):
//
//   std::vector<std::string> paths = SplitPaths(diff_output);
//   std::vector<std::string> packages = package_scopes_of(paths);
//   std::string subjects;  // `git log --format=%s -- paths`, when needed
//   if (NeedsHistory(packages)) subjects = ...;
//   std::string bytes = EncodeProposal(ProposeScope(packages, subjects, c));
//
// and, in the tool, `DecodeProposal(bytes)` for the scope question.
#ifndef DIALOGUE_PROPOSAL_H_
#define DIALOGUE_PROPOSAL_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convention/rules.h"

namespace gitcmt {

/// What the scope question starts with at a terminal.
struct ScopeProposal {
  /// The answer already typed, editable; empty for none.
  std::string text;
  /// The scopes that Tab offers before any other (the packages the staged
  /// changes lie in, when they lie in several).
  std::vector<std::string> first;

  bool operator==(const ScopeProposal&) const = default;
};

/// Gives the scopes of the workspace's packages that hold `paths` (each
/// path relative to the top of the work tree), each once, in the packages'
/// order; a path under no package adds nothing. Empty without a workspace.
using PackageScopesOf =
    std::function<std::vector<std::string>(std::span<const std::string>)>;

/// Splits the output of `git diff --cached --name-only -z` into its paths.
[[nodiscard]] std::vector<std::string> SplitPaths(std::string_view output);

/// Whether the proposal needs the history of the staged paths: only when
/// they lie in no package.
[[nodiscard]] bool NeedsHistory(std::span<const std::string> package_scopes);

/// Returns the scope that the commit subjects in `subjects` (one a line,
/// newest first, as `git log --format=%s` prints them) name most often, of
/// those that `convention` allows and that could stand in a header; among
/// equally frequent ones, the one used most recently. A header is read with
/// `ReadHeader`; a scope that holds "(" or ")" or fails `ScopeFault` counts
/// for nothing, and so does a number when the convention lists scopes (a
/// number answer chooses from the list). Empty when no subject names one.
[[nodiscard]] std::string MostUsedScope(std::string_view subjects,
                                        const Convention& convention);

/// The proposal for staged changes that lie in the packages of
/// `package_scopes` (as `PackageScopesOf` gives them): with one package, its
/// scope, when the convention allows it; with several, no text, but those
/// scopes first under Tab; with none, `MostUsedScope` of `subjects`.
[[nodiscard]] ScopeProposal ProposeScope(
    std::span<const std::string> package_scopes, std::string_view subjects,
    const Convention& convention);

/// The bytes that carry `proposal` from the child that works it out: the
/// text and then each scope of `first`, every one ended by a NUL byte.
[[nodiscard]] std::string EncodeProposal(const ScopeProposal& proposal);

/// Reads what `EncodeProposal` wrote; no value when the bytes are no
/// proposal (empty, or not ended by a NUL byte).
[[nodiscard]] std::optional<ScopeProposal> DecodeProposal(
    std::string_view bytes);

}  // namespace gitcmt

#endif  // DIALOGUE_PROPOSAL_H_
