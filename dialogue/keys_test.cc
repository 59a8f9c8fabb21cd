// SPDX-License-Identifier: MIT
#include "dialogue/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gitcmt {
namespace {

// Decodes all of `bytes`, a key at a time, the way the editor reads them:
// returns the keys and what was left waiting for more bytes.
std::pair<std::u32string, std::string> DecodeAll(
    std::string bytes,
    EscapeFollowed escape_followed = EscapeFollowed::kAltKey) {
  // Each call replaces `key`, so the loop appends it at once; a key that is dropped still takes
  // its bytes but leaves `key` empty and adds nothing.
  std::u32string keys;
  std::u32string key;
  size_t taken;
  // The loop ends when DecodeKey returns 0, either because `bytes` is empty or because only the
  // start of a key is left; erasing exactly `taken` keeps the next key at the front.
  while ((taken = DecodeKey(bytes, key, escape_followed)) != 0) {
    keys += key;
    bytes.erase(0, taken);
  }
  // `left` is empty when every key was complete; otherwise it holds the unfinished start, such as
  // "\x1b[".
  return {keys, bytes};
}

TEST(DecodeKey, CharactersAndKnownKeys) {
  struct Case {
    std::string name;
    std::string bytes;
    std::u32string keys;
  };
  // Control bytes other than escape come through as themselves, so Ctrl-A, Ctrl-U, Tab, Enter and
  // Backspace reach the editor unchanged; every terminal form of a function key gives the same
  // single `keys` character.
  const Case cases[] = {
      {"ASCII", "ab", U"ab"},
      {"CJK", "解析器", U"解析器"},
      {"combining mark", "e\xcc\x81", U"e\u0301"},
      {"four bytes", "\xf0\x9f\x98\x80", U"\U0001F600"},
      {"control keys pass", "\x01\x05\x15\x0b\x17\t\r\x7f",
       U"\x01\x05\x15\x0b\x17\t\r\x7f"},
      {"arrows, both forms", "\x1b[A\x1bOB\x1b[C\x1bOD",
       std::u32string(keys::kUp) + std::u32string(keys::kDown) +
           std::u32string(keys::kRight) + std::u32string(keys::kLeft)},
      {"home and end, every form", "\x1b[H\x1b[1~\x1b[7~\x1bOH",
       std::u32string(keys::kHome) + std::u32string(keys::kHome) +
           std::u32string(keys::kHome) + std::u32string(keys::kHome)},
      {"end", "\x1b[F\x1b[4~\x1b[8~\x1bOF",
       std::u32string(keys::kEnd) + std::u32string(keys::kEnd) +
           std::u32string(keys::kEnd) + std::u32string(keys::kEnd)},
      {"delete", "\x1b[3~", std::u32string(keys::kDelete)},
      {"word moves",
       "\x1b[1;5D\x1b[1;5C\x1b"
       "b\x1b"
       "f",
       std::u32string(keys::kWordLeft) + std::u32string(keys::kWordRight) +
           std::u32string(keys::kWordLeft) + std::u32string(keys::kWordRight)},
      {"word deletes",
       "\x1b\x7f\x1b"
       "d",
       std::u32string(keys::kDeleteWordLeft) +
           std::u32string(keys::kDeleteWordRight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [keys, left] = DecodeAll(c.bytes);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(left, "");
  }
}

// Each case has "z" appended: a dropped key must take exactly its own bytes, so that "z" still
// decodes and nothing is left waiting. For "\x1b[15~z", SequenceAfterEscape measures "[15~" as 4
// bytes, KnownSequence finds nothing, the key is empty, and "z" follows.
TEST(DecodeKey, KeysThatMeanNothingInsertNothing) {
  const std::string cases[] = {
      "\x1bOP",
      "\x1bOS",
      "\x1b[15~",
      "\x1b[24~",  // F1 F4 F5 F12
      "\x1b[2~",
      "\x1b[5~",
      "\x1b[6~",  // Insert, Page Up/Down
      "\x1b[1;2A",
      "\x1b[3;5~",
      "\x1b[99~",
      "\x1b[1;9Z",
      "\x1b[200~",
      "\x1b[?25h",
      "\x1b[ q",
      "\x1bx",
      "\0331",  // Alt-1
      "\x1b解",
      "\x1b\x01",
      "\xff",
      "\xc0\xaf",
      "\xed\xa0\x80",      // not UTF-8
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xc2\x80",
      "\xc2\x9f",  // C1 control characters, the names of function keys
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    auto [keys, left] = DecodeAll(bytes + "z");
    EXPECT_EQ(keys, U"z");
    EXPECT_EQ(left, "");
  }
}

// Each start must return 0 with an empty key; "\x1b\xe8\xa7" is Alt with an unfinished three-byte
// character, which waits for its last byte instead of dropping the lead byte.
TEST(DecodeKey, WaitsForTheRestOfAKey) {
  const std::string starts[] = {"\x1b",         "\x1b[",       "\x1b[1;5",
                                "\x1bO",        "\xe8",        "\xe8\xa7",
                                "\xf0\x9f\x98", "\x1b\xe8\xa7"};
  for (const std::string& bytes : starts) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::u32string key;
    EXPECT_EQ(DecodeKey(bytes, key), 0u);
    EXPECT_TRUE(key.empty());
  }
}

TEST(DecodeKey, EscapeAndACharacterAreTwoKeysWhereEscapeIsAKey) {
  struct Case {
    std::string bytes;
    std::u32string alt_key;   // EscapeFollowed::kAltKey
    std::u32string two_keys;  // EscapeFollowed::kTwoKeys
  };
  const std::u32string up(keys::kUp);
  // With kTwoKeys, an escape before any byte other than "[" or "O" is the escape character and
  // then that byte. In "\x1b\x1b[A", the first escape is dropped in kAltKey mode but is a key in
  // kTwoKeys mode. Sequences starting with "[" or "O" give the same key in both modes.
  const Case cases[] = {
      {"\033b", std::u32string(keys::kWordLeft), U"\033b"},
      {"\x1b\x7f", std::u32string(keys::kDeleteWordLeft), U"\x1b\x7f"},
      {"\x1b\b", std::u32string(keys::kDeleteWordLeft), U"\x1b\b"},
      {"\x1bx", U"", U"\x1bx"},
      {"\x1b解", U"", U"\x1b解"},
      {"\x1b\x1b[A", up, U"\x1b" + up},
      {"\x1b[A", up, up},
      {"\x1bOA", up, up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeAll(c.bytes).first, c.alt_key);
    auto [keys, left] = DecodeAll(c.bytes, EscapeFollowed::kTwoKeys);
    EXPECT_EQ(keys, c.two_keys);
    EXPECT_EQ(left, "");
  }
  // A lone Escape waits for more either way: the caller decides how long.
  std::u32string key;
  EXPECT_EQ(DecodeKey("\x1b", key, EscapeFollowed::kTwoKeys), 0u);
}

TEST(DecodeKey, AStrayByteCutsASequenceShort) {
  // A sequence broken by a byte that cannot end it is dropped, and the byte
  // is a key of its own.
  auto [keys, left] = DecodeAll("\x1b[1\rz\x1b\x1b[A");
  EXPECT_EQ(keys, U"\rz" + std::u32string(keys::kUp));
  EXPECT_EQ(left, "");
}

}  // namespace
}  // namespace gitcmt
