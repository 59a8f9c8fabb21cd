// SPDX-License-Identifier: MIT
// Fuzzes the white-space trimming: TrimSpace keeps a part of its input, in
// place, never more; trimming again changes nothing; TrimSpaceInPlace keeps
// the same bytes; and the result is what decoding the input from its start
// and dropping White_Space characters at both ends gives, however malformed
// the UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fuzz/check.h"

namespace {

// The characters with the Unicode White_Space property.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// One decoded unit of the text: a valid UTF-8 character, or one byte that
// does not start one (never white space).
struct Unit {
  size_t size;
  bool space;
};

// Decodes `text` from its start by the well-formed byte sequences of
// Unicode's table 3-7.
std::vector<Unit> Decode(std::string_view text) {
  std::vector<Unit> units;
  size_t i = 0;
  auto at = [&](size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k])
                               : 0x100;
  };
  auto in = [](unsigned byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
  };
  while (i < text.size()) {
    unsigned b0 = at(0);
    size_t size = 0;
    if (b0 < 0x80) {
      size = 1;
    } else if (in(b0, 0xC2, 0xDF) && in(at(1), 0x80, 0xBF)) {
      size = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      unsigned low = b0 == 0xE0 ? 0xA0 : 0x80;
      unsigned high = b0 == 0xED ? 0x9F : 0xBF;
      if (in(at(1), low, high) && in(at(2), 0x80, 0xBF)) size = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      unsigned low = b0 == 0xF0 ? 0x90 : 0x80;
      unsigned high = b0 == 0xF4 ? 0x8F : 0xBF;
      if (in(at(1), low, high) && in(at(2), 0x80, 0xBF) &&
          in(at(3), 0x80, 0xBF)) {
        size = 4;
      }
    }
    if (size == 0) {
      units.push_back({1, false});
      ++i;
      continue;
    }
    char32_t c = size == 1 ? b0 : b0 & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) c = (c << 6) | (at(k) & 0x3F);
    units.push_back({size, IsWhiteSpace(c)});
    i += size;
  }
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string_view text(input);

  const std::string_view kept = gitcmt::TrimSpace(text);
  FUZZ_CHECK(kept.size() <= text.size());
  FUZZ_CHECK(kept.empty() ||
             (kept.data() >= text.data() &&
              kept.data() + kept.size() <= text.data() + text.size()));
  FUZZ_CHECK(gitcmt::TrimSpace(kept) == kept);

  std::string in_place = input;
  gitcmt::TrimSpaceInPlace(in_place);
  FUZZ_CHECK(in_place == kept);

  // The reference: whole units off both ends while they are white space.
  std::vector<Unit> units = Decode(text);
  size_t front = 0, back = units.size(), start = 0, end = text.size();
  while (front < back && units[front].space) start += units[front++].size;
  while (back > front && units[back - 1].space) end -= units[--back].size;
  FUZZ_CHECK(kept == text.substr(start, end - start));
  if (!kept.empty()) {
    FUZZ_CHECK(kept.data() == text.data() + start);
  }
  return 0;
}
