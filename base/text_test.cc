// SPDX-License-Identifier: MIT
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

// Each case is checked three ways: with TrimSpace, with TrimSpaceInPlace on a copy, and by
// trimming the expected result again.
TEST(TrimSpace, Table) {
  const std::string nel = "\xC2\x85";         // U+0085
  const std::string nbsp = "\xC2\xA0";        // U+00A0
  const std::string ogham = "\xE1\x9A\x80";   // U+1680
  const std::string hair = "\xE2\x80\x8A";    // U+200A
  const std::string line = "\xE2\x80\xA8";    // U+2028
  const std::string para = "\xE2\x80\xA9";    // U+2029
  const std::string narrow = "\xE2\x80\xAF";  // U+202F
  const std::string math = "\xE2\x81\x9F";    // U+205F
  const std::string ideo = "\xE3\x80\x80";    // U+3000
  // U+200B and U+FEFF are format characters without the White_Space property, so the cases below
  // expect them kept at either end.
  const std::string zwsp = "\xE2\x80\x8B";    // U+200B, not white space
  const std::string bom = "\xEF\xBB\xBF";     // U+FEFF, not white space
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"fix", "fix"},
      {" \t\n\v\f\rcore \t\n\v\f\r", "core"},
      {"fix login  page", "fix login  page"},
      {"line\r", "line"},
      {"   \t  ", ""},
      {nel + "a" + nbsp, "a"},
      {ideo + "核心" + ideo, "核心"},
      {line + "x" + para, "x"},
      {ogham + "x" + hair, "x"},
      {narrow + "x" + math, "x"},
      {ideo + nbsp + " " + ideo, ""},
      {"a" + ideo + "b", "a" + ideo + "b"},
      {zwsp + "x" + zwsp, zwsp + "x" + zwsp},
      {bom + "x", bom + "x"},
      {" \xFF\xFE ", "\xFF\xFE"},  // invalid UTF-8 stays
      {"x \xC2", "x \xC2"},        // lone lead byte at the end
      {"\xE3\x80", "\xE3\x80"},    // U+3000 cut short
      {"\x80\x80 ", "\x80\x80"},
      {"\xA0x\x85", "\xA0x\x85"},  // continuation bytes alone
      {std::string("a\0 ", 3), std::string("a\0", 2)},  // NUL is no space
      {"\xE2" + nbsp, "\xE2"},  // a bad byte, then U+00A0
  };
  for (const Case& c : cases) {
    // gtest's printer shows invalid bytes and NUL as escapes, so a failure message names its case
    // readably.
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(TrimSpace(c.in), c.want);
    std::string in_place = c.in;
    TrimSpaceInPlace(in_place);
    EXPECT_EQ(in_place, c.want);
    // A trimmed result has no white space left at either end, so a second pass must return it
    // unchanged.
    EXPECT_EQ(TrimSpace(c.want), c.want);
  }
}

// Encodes `c` as UTF-8.
std::string Utf8(char32_t c) {
  std::string out;
  // Only code points below U+10000 are handled, since the else branch always writes three bytes;
  // the highest character these tests encode is U+FEFF.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For U+00A0: 0xC0 | (0xA0 >> 6) = 0xC2 and 0x80 | (0xA0 & 0x3F) = 0xA0, giving C2 A0.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // For U+3000: 0xE0 | 3 = 0xE3, then 0x80 | 0 twice, giving E3 80 80.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(TrimSpace, EveryWhiteSpaceCharacterAtEitherEnd) {
  // Every code point with the Unicode White_Space property.
  std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,
                                 0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                 0x2029, 0x202F, 0x205F, 0x3000};
  // The loop adds the eleven code points from U+2000 to U+200A, so 25 are tested in all.
  for (char32_t c = 0x2000; c <= 0x200A; ++c) white.push_back(c);
  for (char32_t c : white) {
    SCOPED_TRACE(testing::Message()
                 << "U+" << std::hex << static_cast<uint32_t>(c));
    const std::string space = Utf8(c);
    EXPECT_EQ(TrimSpace(space + "x"), "x");
    EXPECT_EQ(TrimSpace("x" + space), "x");
    // White space between two letters must stay, because only the ends are trimmed.
    EXPECT_EQ(TrimSpace("x" + space + "y"), "x" + space + "y");
  }
  // Neighbours that look like space but are not White_Space.
  for (char32_t c :
       {U'\x1F', U'\x180E', U'\x200B', U'\x200C', U'\x2060', U'\xFEFF'}) {
    SCOPED_TRACE(testing::Message()
                 << "U+" << std::hex << static_cast<uint32_t>(c));
    const std::string other = Utf8(c);
    // Putting the same character on both sides of x tests the leading and the trailing scan in one
    // case.
    std::string framed = other;
    framed += 'x';
    framed += other;
    EXPECT_EQ(TrimSpace(framed), framed);
  }
}

// The expectations are raw strings, so their backslashes are literal output, not C++ escapes.
TEST(Quote, Table) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), R"("\x00\x01\x1b\x1f\x7f")"},
      {"是", "\"是\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // U+1F600 prints
      {"\xC2\x80\xC2\x9F", R"("\u0080\u009f")"},
      {"\xC2\xA0\xC2\xAD", R"("\u00a0\u00ad")"},
      {"\xE2\x80\x8B\xEF\xBB\xBF", R"("\u200b\ufeff")"},
      {"\xE2\x80\xA8\xE2\x80\xA9\xE3\x80\x80", R"("\u2028\u2029\u3000")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},  // language tag
      {"\xFF", R"("\xff")"},
      {"a\xE6\x98", R"("a\xe6\x98")"},                // cut at the end
      {"\xC0\xAF", R"("\xc0\xaf")"},                  // overlong
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},          // surrogate
      {"\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\xE6\x98\xAF\x80", "\"\xE6\x98\xAF\\x80\""},
  };
  // In the last case, a valid character is kept whole and only the stray byte after it becomes
  // \x80.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

}  // namespace
}  // namespace gitcmt
