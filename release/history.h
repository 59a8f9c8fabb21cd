// SPDX-License-Identifier: MIT
// The commits of a history as `git log` lists them, held as a graph of
// small integers, and the release each one belongs to: the lowest release
// (by version precedence) whose tag reaches it.
//
// Calling sequence:
//
//   CommitGraph graph;
//   for each commit git lists: graph.Add(id, parents);   // hex ids
//   std::vector<uint32_t> release = graph.AssignReleases(tag_commits);
//
// A commit is held in a few dozen bytes, so that a history of a million
// commits fits in memory beside the git that lists it.
#ifndef RELEASE_HISTORY_H_
#define RELEASE_HISTORY_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gitcmt {

/// A commit graph built from a listing, newest first or in any order.
class CommitGraph {
 public:
  /// The release of a commit that no release reaches.
  static constexpr uint32_t kUnreleased = std::numeric_limits<uint32_t>::max();

  /// Adds a listed commit: its id and its parents' ids, in hexadecimal, the
  /// parents separated by spaces. Returns its number, the order in which
  /// commits were listed (0 for the first). An id that is not hexadecimal
  /// is held as it is.
  uint32_t Add(std::string_view id, std::string_view parents);

  /// Returns the number of the listed commit `id` (full, hexadecimal), or no
  /// value when it was not listed.
  [[nodiscard]] std::optional<uint32_t> Find(std::string_view id) const;

  /// How many commits were listed.
  [[nodiscard]] uint32_t size() const { return listed_; }

  /// Returns, for each listed commit in order, the index in `releases` of
  /// the first release that reaches it through listed commits, or
  /// kUnreleased. `releases` holds the listed commits that the release tags
  /// name, lowest precedence first; a commit may appear more than once.
  [[nodiscard]] std::vector<uint32_t> AssignReleases(
      std::span<const uint32_t> releases) const;

 private:
  uint32_t Node(std::string_view id);
  std::optional<uint32_t> Lookup(std::string_view key) const;
  void Grow();

  size_t id_size_ = 0;                  // bytes of a stored id
  std::string ids_;                     // the ids, id_size_ bytes each, by node
  std::vector<uint32_t> table_;         // open addressing: node + 1, or 0
  std::vector<uint32_t> number_;        // node -> listed number, or kUnreleased
  std::vector<uint32_t> node_of_;       // listed number -> node
  std::vector<uint32_t> first_parent_;  // listed number -> into parents_
  std::vector<uint32_t> parents_;       // nodes
  uint32_t listed_ = 0;
};

}  // namespace gitcmt

#endif  // RELEASE_HISTORY_H_
