// SPDX-License-Identifier: MIT
#include "dialogue/proposal.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "base/text.h"
#include "convention/header.h"

namespace gitcmt {
namespace {

// True only for a non-empty run of ASCII digits; Proposable strips a leading sign before asking,
// so "+2" counts as a number once its "+" is gone.
bool IsDecimalNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// Whether `scope` may be proposed: it can stand in a header, the convention
// allows it, and it is no number that would choose from the listed scopes.
bool Proposable(std::string_view scope, const Convention& convention) {
  if (scope.empty()) return false;
  if (scope.find_first_of("()") != std::string_view::npos) return false;
  if (ScopeFault(scope)) return false;
  if (!convention.ScopeAllowed(scope)) return false;
  // A leading '+' or '-' is dropped before the digit test, so "+2" and "-2" count as numbers,
  // while "+" alone leaves an empty view, which is no number.
  std::string_view digits = scope;
  if (digits.starts_with('+') || digits.starts_with('-')) {
    digits.remove_prefix(1);
  }
  // A number is turned down only when the convention lists scopes; with no list, "7" may be
  // proposed.
  return convention.scopes.empty() || !IsDecimalNumber(digits);
}

}  // namespace

std::vector<std::string> SplitPaths(std::string_view output) {
  std::vector<std::string> paths;
  // Each path ends at a NUL, and an empty piece between two NULs is skipped. Text after the last
  // NUL is still taken as a path.
  while (!output.empty()) {
    const size_t end = output.find('\0');
    std::string_view path = output.substr(0, end);
    if (!path.empty()) paths.emplace_back(path);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return paths;
}

bool NeedsHistory(std::span<const std::string> package_scopes) {
  return package_scopes.empty();
}

std::string MostUsedScope(std::string_view subjects,
                          const Convention& convention) {
  struct Use {
    size_t count = 0;
    size_t newest = 0;  // the line of its most recent use
  };
  std::map<std::string_view, Use> uses;
  ForEachLine(subjects, [&](std::string_view subject, size_t line) {
    std::optional<Header> header = ReadHeader(subject);
    if (!header || !header->scoped) return;
    if (!Proposable(header->scope, convention)) return;
    Use& use = uses[header->scope];
    // Subjects come newest first, so the line where a scope is first seen is its most recent use;
    // later sightings only raise the count.
    if (use.count++ == 0) use.newest = line;
  });
  std::string_view best;
  Use best_use;
  // The higher count wins, and among equal counts the smaller line, which is the newer use. In
  // "fix(ui)", "feat(core)", "fix(core)", "fix(ui)" both scopes have two uses, but ui is first
  // seen on an earlier line, so ui wins. best_use starts at count 0, so any counted scope beats
  // it; with no counted scope the result is an empty string.
  for (const auto& [scope, use] : uses) {
    if (use.count > best_use.count ||
        (use.count == best_use.count && use.newest < best_use.newest)) {
      best = scope;
      best_use = use;
    }
  }
  return std::string(best);
}

ScopeProposal ProposeScope(std::span<const std::string> package_scopes,
                           std::string_view subjects,
                           const Convention& convention) {
  ScopeProposal proposal;
  // Only a single package scope is checked with Proposable; if it fails, the text stays empty and
  // the history is not consulted. Several scopes go to `first` as they are.
  if (package_scopes.size() == 1) {
    if (Proposable(package_scopes.front(), convention)) {
      proposal.text = package_scopes.front();
    }
  } else if (package_scopes.size() > 1) {
    proposal.first.assign(package_scopes.begin(), package_scopes.end());
  } else {
    proposal.text = MostUsedScope(subjects, convention);
  }
  return proposal;
}

std::string EncodeProposal(const ScopeProposal& proposal) {
  // The text is always followed by a NUL, even when it is empty, so an empty proposal encodes as a
  // single NUL byte.
  std::string bytes = proposal.text;
  bytes += '\0';
  for (const std::string& scope : proposal.first) {
    bytes += scope;
    bytes += '\0';
  }
  return bytes;
}

std::optional<ScopeProposal> DecodeProposal(std::string_view bytes) {
  // For {"core", {"ui"}}, stripping the final NUL leaves "core\0ui". The first NUL then ends the
  // text, and SplitPaths takes the rest, which drops any empty scope.
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  bytes.remove_suffix(1);
  ScopeProposal proposal;
  const size_t end = bytes.find('\0');
  proposal.text = std::string(bytes.substr(0, end));
  if (end != std::string_view::npos) {
    proposal.first = SplitPaths(bytes.substr(end + 1));
  }
  return proposal;
}

}  // namespace gitcmt
