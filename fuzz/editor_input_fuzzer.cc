// SPDX-License-Identifier: MIT
// Fuzzes what the terminal editor makes of outside input, with no terminal:
// - the scopes taken from commit subjects are non-empty, each once, free of
//   control bytes, parentheses and outer white space, and each stands in the
//   input between "(" and ")";
// - decoding keyboard bytes, with Escape and a character taken as Alt with
//   it or as two keys, always moves on, takes no byte that is not there, and
//   gives at most one character: a function key the editor knows, Escape
//   only where it is a key of its own, never another C1 control character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "dialogue/complete.h"
#include "dialogue/keys.h"
#include "fuzz/check.h"

namespace {

void CheckScopes(std::string_view input) {
  const std::vector<std::string> scopes = gitcmt::ScopesFromSubjects(input);
  for (size_t i = 0; i < scopes.size(); ++i) {
    const std::string& scope = scopes[i];
    FUZZ_CHECK(!scope.empty());
    FUZZ_CHECK(std::none_of(scope.begin(), scope.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '(' ||
             c == ')';
    }));
    FUZZ_CHECK(gitcmt::TrimSpace(scope) == scope);
    FUZZ_CHECK(input.find("(" + scope + ")") != std::string_view::npos);
    FUZZ_CHECK(std::find(scopes.begin() + static_cast<long>(i) + 1,
                         scopes.end(), scope) == scopes.end());
  }
}

bool IsEditorKey(std::u32string_view key) {
  namespace k = gitcmt::keys;
  for (std::u32string_view known :
       {k::kUp, k::kDown, k::kRight, k::kLeft, k::kHome, k::kEnd, k::kDelete,
        k::kWordRight, k::kWordLeft, k::kDeleteWordLeft, k::kDeleteWordRight}) {
    if (key == known) return true;
  }
  return false;
}

void CheckKeys(std::string_view bytes, gitcmt::EscapeFollowed escape_followed) {
  std::u32string key;
  while (!bytes.empty()) {
    const size_t taken = gitcmt::DecodeKey(bytes, key, escape_followed);
    FUZZ_CHECK(taken <= bytes.size());
    if (taken == 0) {
      // Only the start of a key is left; it never grows past one key.
      FUZZ_CHECK(key.empty());
      FUZZ_CHECK(bytes.size() < 4096);
      return;
    }
    FUZZ_CHECK(key.size() <= 1);
    if (key.size() == 1) {
      FUZZ_CHECK(key[0] != U'\x1b' ||
                 escape_followed == gitcmt::EscapeFollowed::kTwoKeys);
      FUZZ_CHECK(key[0] <= 0x10FFFF && (key[0] < 0xD800 || key[0] > 0xDFFF));
      FUZZ_CHECK(key[0] < 0x80 || key[0] > 0x9F || IsEditorKey(key));
    }
    bytes.remove_prefix(taken);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of its own, so that a read past it is seen.
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckScopes(input);
  CheckKeys(input, gitcmt::EscapeFollowed::kAltKey);
  CheckKeys(input, gitcmt::EscapeFollowed::kTwoKeys);
  return 0;
}
