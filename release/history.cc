// SPDX-License-Identifier: MIT
#include "release/history.h"

#include <cstring>
#include <functional>

namespace gitcmt {
namespace {

constexpr uint32_t kNone = CommitGraph::kUnreleased;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The id as bytes: two hex digits each, or the text itself when it is not
// hexadecimal of an even length.
std::string Key(std::string_view id) {
  std::string key;
  if (id.size() % 2 != 0) return std::string(id);
  key.resize(id.size() / 2);
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = HexValue(id[2 * i]);
    const int low = HexValue(id[2 * i + 1]);
    if (high < 0 || low < 0) return std::string(id);
    key[i] = static_cast<char>(high * 16 + low);
  }
  return key;
}

size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

std::optional<uint32_t> CommitGraph::Lookup(std::string_view key) const {
  if (table_.empty() || key.size() != id_size_) return std::nullopt;
  const size_t mask = table_.size() - 1;
  for (size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = table_[slot];
    if (entry == 0) return std::nullopt;
    const uint32_t node = entry - 1;
    if (std::memcmp(ids_.data() + size_t{node} * id_size_, key.data(),
                    id_size_) == 0) {
      return node;
    }
  }
}

void CommitGraph::Grow() {
  std::vector<uint32_t> table(table_.empty() ? 1024 : table_.size() * 2, 0);
  const size_t mask = table.size() - 1;
  const size_t nodes = number_.size();
  for (size_t node = 0; node < nodes; ++node) {
    std::string_view key(ids_.data() + node * id_size_, id_size_);
    size_t slot = Hash(key) & mask;
    while (table[slot] != 0) slot = (slot + 1) & mask;
    table[slot] = static_cast<uint32_t>(node + 1);
  }
  table_ = std::move(table);
}

uint32_t CommitGraph::Node(std::string_view id) {
  const std::string key = Key(id);
  if (id_size_ == 0) id_size_ = key.size();
  if (std::optional<uint32_t> node = Lookup(key)) return *node;
  // An id of another size (which git never mixes) is padded or cut to the
  // first one's size only for storage; it is then found under that form.
  std::string stored = key;
  stored.resize(id_size_, '\0');
  if (key.size() != id_size_) {
    if (std::optional<uint32_t> node = Lookup(stored)) return *node;
  }
  if ((number_.size() + 1) * 2 > table_.size()) Grow();
  const auto node = static_cast<uint32_t>(number_.size());
  ids_ += stored;
  number_.push_back(kNone);
  const size_t mask = table_.size() - 1;
  size_t slot = Hash(stored) & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = node + 1;
  return node;
}

uint32_t CommitGraph::Add(std::string_view id, std::string_view parents) {
  const uint32_t node = Node(id);
  const uint32_t number = listed_++;
  number_[node] = number;
  node_of_.push_back(node);
  first_parent_.push_back(static_cast<uint32_t>(parents_.size()));
  while (!parents.empty()) {
    const size_t space = parents.find(' ');
    std::string_view parent = parents.substr(0, space);
    if (!parent.empty()) parents_.push_back(Node(parent));
    parents.remove_prefix(space == std::string_view::npos ? parents.size()
                                                          : space + 1);
  }
  return number;
}

std::optional<uint32_t> CommitGraph::Find(std::string_view id) const {
  std::string key = Key(id);
  if (key.size() != id_size_) return std::nullopt;
  std::optional<uint32_t> node = Lookup(key);
  if (!node || number_[*node] == kNone) return std::nullopt;
  return number_[*node];
}

std::vector<uint32_t> CommitGraph::AssignReleases(
    std::span<const uint32_t> releases) const {
  std::vector<uint32_t> release(listed_, kNone);
  std::vector<uint32_t> stack;
  for (size_t r = 0; r < releases.size(); ++r) {
    const uint32_t start = releases[r];
    if (start >= listed_ || release[start] != kNone) continue;
    release[start] = static_cast<uint32_t>(r);
    stack.push_back(start);
    // Everything a lower release reaches is taken already, and so is all
    // that it reaches in turn: the walk stops there.
    while (!stack.empty()) {
      const uint32_t number = stack.back();
      stack.pop_back();
      const uint32_t end = number + 1 < listed_
                               ? first_parent_[number + 1]
                               : static_cast<uint32_t>(parents_.size());
      for (uint32_t p = first_parent_[number]; p < end; ++p) {
        const uint32_t parent = number_[parents_[p]];
        if (parent == kNone || release[parent] != kNone) continue;
        release[parent] = static_cast<uint32_t>(r);
        stack.push_back(parent);
      }
    }
  }
  return release;
}

}  // namespace gitcmt
