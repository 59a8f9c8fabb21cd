// SPDX-License-Identifier: MIT
#include "dialogue/wide_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace gitcmt {
namespace {

// The columns and the conversions follow LC_CTYPE, which the editor sets to
// UTF-8 before it uses them.
class WideText : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(WideText, StepsTakeACharacterWithItsMarks) {
  const std::wstring e_acute = L"e\u0301";  // e and COMBINING ACUTE ACCENT
  struct Case {
    std::wstring line;
    size_t cursor;
    int back;
    int forward;
  };
  const Case kCases[] = {
      {L"", 0, 0, 0},
      {L"abc", 0, 0, 1},
      {L"abc", 3, 1, 0},
      {L"解析器", 1, 1, 1},
      {L"a" + e_acute + L"b", 1, 1, 2},
      {L"a" + e_acute + L"b", 3, 2, 1},
      {L"a" + e_acute + L"\u0302b", 4, 3, 1},  // two marks on one e
      {e_acute, 2, 2, 0},
      {L"\u0301a", 1, 1, 1},  // a mark with nothing before it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "line of " << c.line.size()
                 << " wide characters, cursor at " << c.cursor);
    const wchar_t* begin = c.line.data();
    EXPECT_EQ(StepBack(begin, begin + c.cursor), c.back);
    EXPECT_EQ(StepForward(begin + c.cursor, begin + c.line.size()), c.forward);
  }
}

TEST_F(WideText, EndsAtMarginAsLibeditDrawsTheLine) {
  struct Case {
    std::wstring line;
    size_t columns;
    bool at_margin;
  };
  const Case kCases[] = {
      {L"abcd", 4, true},        // one full row
      {L"abcd", 5, false},       // one column left
      {L"abcde", 4, false},      // one column into the next row
      {L"abcdefgh", 4, true},    // two full rows
      {L"中中", 4, true},        // wide characters fill the row
      {L"a中中", 4, false},      // the second 中 goes on to the next row
      {L"a中中中", 4, true},     // ... and leaves the first row's end empty
      {L"a\x01", 3, true},       // ^A takes two columns
      {L"a\t", 8, true},         // the tab goes on to column 8
      {L"e\u0301fgh", 4, true},  // the mark takes no column
      {L"", 0, false},           // no columns at all
      {L"a", 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.line.size() << " wide characters at "
                                    << c.columns << " columns");
    EXPECT_EQ(
        EndsAtMargin(c.line.data(), c.line.data() + c.line.size(), c.columns),
        c.at_margin);
  }
}

TEST_F(WideText, DisplayWidthCountsColumns) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("scope"), 5u);
  EXPECT_EQ(DisplayWidth("解析器"), 6u);
  EXPECT_EQ(DisplayWidth("e\xcc\x81"), 1u);
  EXPECT_EQ(DisplayWidth("a\x01"), 2u);  // a control character takes one
}

TEST_F(WideText, WidenAndNarrowKeepUtf8AsItIs) {
  const std::string text = "解析 e\xcc\x81 \xf0\x9f\x98\x80 \t~";
  const std::wstring wide = Widen(text);
  EXPECT_EQ(wide.size(), 10u);
  EXPECT_EQ(Narrow(wide.data(), wide.data() + wide.size()), text);
  // A byte that starts no character is left out; the rest goes on.
  EXPECT_EQ(Widen("a\xff"
                  "b\xe8\xa7"),
            L"ab");
}

TEST_F(WideText, DropControlCharactersKeepsTabAndText) {
  std::string text =
      "a\tb\x01\x1b\x7f"
      "c\xc2\x80\xc2\x9f"               // U+0080 and U+009F: dropped
      "d\xc2\xa0\xc3\xa9\xe8\xa7\xa3";  // U+00A0, é, 解: kept
  DropControlCharacters(text);
  EXPECT_EQ(text, "a\tbcd\xc2\xa0\xc3\xa9\xe8\xa7\xa3");
}

}  // namespace
}  // namespace gitcmt
