#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace gitcmt {
namespace {

TEST(TrimSpace, Table) {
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
      {"\xC2\x85" "a" "\xC2\xA0", "a"},                  // U+0085, U+00A0
      {"\xE3\x80\x80" "核心" "\xE3\x80\x80", "核心"},    // U+3000
      {"\xE2\x80\xA8" "x" "\xE2\x80\xA9", "x"},          // U+2028, U+2029
      {"\xE1\x9A\x80" "x" "\xE2\x80\x8A", "x"},          // U+1680, U+200A
      {"\xE2\x80\xAF" "x" "\xE2\x81\x9F", "x"},          // U+202F, U+205F
      {"a\xE3\x80\x80" "b", "a\xE3\x80\x80" "b"},        // inner space stays
      {"\xE2\x80\x8B" "x" "\xE2\x80\x8B", "\xE2\x80\x8B" "x" "\xE2\x80\x8B"},
      {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF" "x"},          // U+FEFF is no space
      {" \xFF\xFE ", "\xFF\xFE"},                        // invalid UTF-8 stays
      {"x \xC2", "x \xC2"},                              // lone lead byte
      {"\xE3\x80", "\xE3\x80"},                          // cut U+3000
      {"\x80\x80 ", "\x80\x80"},
      {std::string("a\0 ", 3), std::string("a\0", 2)},   // NUL is no space
      {"\xE2\xC2\xA0", "\xE2"},                          // bad byte, then NBSP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(TrimSpace(c.in), c.want);
    std::string in_place = c.in;
    TrimSpaceInPlace(in_place);
    EXPECT_EQ(in_place, c.want);
    EXPECT_EQ(TrimSpace(c.want), c.want);
  }
}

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
      {"a\xE6\x98", R"("a\xe6\x98")"},          // cut at the end
      {"\xC0\xAF", R"("\xc0\xaf")"},            // overlong
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},    // surrogate
      {"\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\xE6\x98\xAF\x80", "\"\xE6\x98\xAF\\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

}  // namespace
}  // namespace gitcmt
