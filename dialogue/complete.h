// SPDX-License-Identifier: MIT
// Completion of answers on a terminal, as plain functions over strings: the
// candidates for a question, the ones that fit what was typed, how far they
// agree, and how a list of them is laid out in columns. The terminal editor
// (editor.h) calls these; nothing here touches a terminal.
#ifndef DIALOGUE_COMPLETE_H_
#define DIALOGUE_COMPLETE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convention/rules.h"

namespace gitcmt {

/// Returns the names of the convention's commit types, in their order.
[[nodiscard]] std::vector<std::string> TypeNames(const Convention& convention);

/// Returns the scopes named by the commit subjects in `subjects` (one per
/// line, as `git log --format=%s` prints them), most recent first, each once.
/// A subject names a scope when the first of its `HeaderReadings`
/// (convention/header.h) has one and its type is a word of ASCII letters,
/// digits, "-" or "_".
/// Scopes that are empty, hold "(" or ")", or hold a byte below 0x20 or 0x7f
/// are left out; so are scopes that lose or change anything to white-space
/// trimming.
[[nodiscard]] std::vector<std::string> ScopesFromSubjects(
    std::string_view subjects);

/// Returns the candidates that start with `prefix`, sorted bytewise, each
/// once.
[[nodiscard]] std::vector<std::string> Matches(
    std::span<const std::string> candidates, std::string_view prefix);

/// Returns the `Matches` of `prefix` among `first`, or, when none of those
/// fits, among `candidates`: the scopes that Tab offers before the others.
[[nodiscard]] std::vector<std::string> MatchesFirstOf(
    std::span<const std::string> first, std::span<const std::string> candidates,
    std::string_view prefix);

/// Returns the longest start that all of `matches` share, cut back to a
/// whole UTF-8 character; empty when there are none.
[[nodiscard]] std::string CommonPrefix(std::span<const std::string> matches);

/// Returns `matches` laid out in columns for a terminal `width` columns
/// wide, top to bottom and then left to right, each column as wide as its
/// widest entry plus two spaces, every line ending in a line feed; one entry
/// per line when even two columns do not fit. `display_width` tells how many
/// columns a text takes on the screen.
[[nodiscard]] std::string ListInColumns(
    std::span<const std::string> matches, size_t width,
    size_t (*display_width)(std::string_view));

}  // namespace gitcmt

#endif  // DIALOGUE_COMPLETE_H_
