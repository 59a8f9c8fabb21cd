// SPDX-License-Identifier: MIT
#include "dialogue/keys.h"

#include "base/text.h"

namespace gitcmt {
namespace {

constexpr char kEscape = '\x1b';

// Decodes one UTF-8 character at the start of `bytes` into `key`. Returns the
// bytes it took, or 0 when the character is not complete yet. A byte that
// starts no character is dropped alone; a sequence that a byte other than a
// continuation byte cuts short is dropped up to that byte; an overlong one,
// or one that is no scalar value, is dropped whole.
size_t DecodeCharacter(std::string_view bytes, std::u32string& key) {
  const size_t length =
      Utf8SequenceLength(static_cast<unsigned char>(bytes[0]));
  if (length == 0) return 1;
  for (size_t i = 1; i < length && i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return i;
  }
  if (bytes.size() < length) return 0;
  char32_t c;
  // The C1 control characters are the editor's own names of function keys.
  if (DecodeUtf8(bytes, c) != 0 && (c < 0x80 || c > 0x9F)) key = c;
  return length;
}

// Maps a complete control sequence (after the escape) to the key it stands
// for, or to nothing.
std::u32string_view KnownSequence(std::string_view sequence) {
  struct Entry {
    std::string_view sequence;
    std::u32string_view key;
  };
  static constexpr Entry kKnown[] = {
      {"[A", keys::kUp},
      {"[B", keys::kDown},
      {"[C", keys::kRight},
      {"[D", keys::kLeft},
      {"OA", keys::kUp},
      {"OB", keys::kDown},
      {"OC", keys::kRight},
      {"OD", keys::kLeft},
      {"[H", keys::kHome},
      {"[F", keys::kEnd},
      {"OH", keys::kHome},
      {"OF", keys::kEnd},
      {"[1~", keys::kHome},
      {"[4~", keys::kEnd},
      {"[7~", keys::kHome},
      {"[8~", keys::kEnd},
      {"[3~", keys::kDelete},
      {"[1;5C", keys::kWordRight},
      {"[1;5D", keys::kWordLeft},
      {"[1;3C", keys::kWordRight},
      {"[1;3D", keys::kWordLeft},
      {"[5C", keys::kWordRight},
      {"[5D", keys::kWordLeft},
      {"b", keys::kWordLeft},
      {"f", keys::kWordRight},
      {"d", keys::kDeleteWordRight},
      {"\x7f", keys::kDeleteWordLeft},
      {"\b", keys::kDeleteWordLeft},
  };
  for (const Entry& entry : kKnown) {
    if (entry.sequence == sequence) return entry.key;
  }
  return {};
}

// The length of the control sequence after an escape at the start of
// `rest` ("[" or "O" and what follows, or one other byte), or 0 when it is
// not complete yet. A sequence that a stray byte cuts short ends before it.
size_t SequenceAfterEscape(std::string_view rest) {
  if (rest.empty()) return 0;
  if (rest[0] == 'O') return rest.size() < 2 ? 0 : 2;
  if (rest[0] != '[') return 1;
  // Parameter bytes, then intermediate bytes, then one final byte; anything
  // else ends a malformed sequence, which goes with it.
  size_t i = 1;
  while (i < rest.size() && rest[i] >= 0x30 && rest[i] <= 0x3F) ++i;
  while (i < rest.size() && rest[i] >= 0x20 && rest[i] <= 0x2F) ++i;
  if (i == rest.size()) return 0;
  // A byte that cannot end it starts a key of its own.
  if (rest[i] < 0x40 || rest[i] > 0x7E) return i;
  return i + 1;
}

}  // namespace

size_t DecodeKey(std::string_view bytes, std::u32string& key,
                 EscapeFollowed escape_followed) {
  key.clear();
  if (bytes.empty()) return 0;
  if (bytes[0] != kEscape) return DecodeCharacter(bytes, key);
  std::string_view rest = bytes.substr(1);
  if (escape_followed == EscapeFollowed::kTwoKeys && !rest.empty() &&
      rest[0] != '[' && rest[0] != 'O') {
    key = U"\x1b";
    return 1;
  }
  // A second escape starts a key of its own; the first means nothing.
  if (!rest.empty() && rest[0] == kEscape) return 1;
  const size_t length = SequenceAfterEscape(rest);
  if (length == 0) return 0;
  // Alt with a character: the whole character goes, not just its lead byte.
  if (rest[0] != '[' && rest[0] != 'O' &&
      static_cast<unsigned char>(rest[0]) >= 0x80) {
    std::u32string ignored;
    const size_t taken = DecodeCharacter(rest, ignored);
    return taken == 0 ? 0 : 1 + taken;
  }
  key = KnownSequence(rest.substr(0, length));
  return 1 + length;
}

}  // namespace gitcmt
