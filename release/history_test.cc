// SPDX-License-Identifier: MIT
#include "release/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

// A 40-digit id made of `n`.
std::string Id(int n) {
  std::string id = std::to_string(n);
  return std::string(40 - id.size(), 'a') + id;
}

constexpr uint32_t kNo = CommitGraph::kUnreleased;

// HEAD = merge of a side branch made before release 1 into the line after
// it, listed newest first as git log lists it:
//
//   1 -- 2 (r1) -- 3 -- 5 (merge, HEAD)
//    \                 /
//     4 --------------
TEST(CommitGraph, ACommitBelongsToTheLowestReleaseThatReachesIt) {
  CommitGraph graph;
  EXPECT_EQ(graph.Add(Id(5), Id(3) + " " + Id(4)), 0u);
  EXPECT_EQ(graph.Add(Id(3), Id(2)), 1u);
  EXPECT_EQ(graph.Add(Id(4), Id(1)), 2u);
  EXPECT_EQ(graph.Add(Id(2), Id(1)), 3u);
  EXPECT_EQ(graph.Add(Id(1), ""), 4u);
  EXPECT_EQ(graph.Find(Id(4)), 2u);
  EXPECT_EQ(graph.Find(Id(9)), std::nullopt);

  // Release 1 is commit 2: it reaches 2 and 1, not the branch commit 4.
  const std::vector<uint32_t> one = graph.AssignReleases({{3}});
  EXPECT_EQ(one, (std::vector<uint32_t>{kNo, kNo, kNo, 0, 0}));

  // Releases at 2 and at the merge: the lower one keeps what both reach.
  const std::vector<uint32_t> two = graph.AssignReleases({{3, 0}});
  EXPECT_EQ(two, (std::vector<uint32_t>{1, 1, 1, 0, 0}));

  // Listed the other way round by precedence, the merge's release is lower
  // and takes everything; the same commit twice changes nothing.
  const std::vector<uint32_t> reversed = graph.AssignReleases({{0, 3, 3}});
  EXPECT_EQ(reversed, (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}

TEST(CommitGraph, ParentsNotListedEndTheWalkAndShortIdsAreNotFound) {
  CommitGraph graph;
  graph.Add(Id(2), Id(1));  // 1 is a boundary: never listed
  EXPECT_EQ(graph.AssignReleases({{0}}), (std::vector<uint32_t>{0}));
  EXPECT_EQ(graph.Find(Id(1)), std::nullopt);
  EXPECT_EQ(graph.Find(Id(2).substr(0, 7)), std::nullopt);
}

TEST(CommitGraph, HoldsManyCommits) {
  CommitGraph graph;
  constexpr int kCommits = 50000;
  for (int n = kCommits; n > 0; --n) graph.Add(Id(n), n > 1 ? Id(n - 1) : "");
  EXPECT_EQ(graph.size(), static_cast<uint32_t>(kCommits));
  const std::vector<uint32_t> release =
      graph.AssignReleases({{kCommits - 100}});  // commit 100
  EXPECT_EQ(release[kCommits - 1], 0u);
  EXPECT_EQ(release[kCommits - 101], kNo);
  EXPECT_EQ(graph.Find(Id(12345)), static_cast<uint32_t>(kCommits - 12345));
}

}  // namespace
}  // namespace gitcmt
