// SPDX-License-Identifier: MIT
// What the bytes from a terminal's keyboard mean to the line editor: UTF-8
// characters, control keys, and the escape sequences of function keys. Only
// the keys the editor binds come through; every other sequence (F1 to F12,
// Insert, Page Up and Down, anything unknown) and every byte that is not
// UTF-8 is dropped whole, so that no stray byte can reach an answer.
#ifndef DIALOGUE_KEYS_H_
#define DIALOGUE_KEYS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace gitcmt {

/// The sequences `DecodeKey` gives for the function keys the editor knows,
/// whatever the terminal sent for them.
namespace keys {
inline constexpr std::u32string_view kUp = U"\x1b[A";
inline constexpr std::u32string_view kDown = U"\x1b[B";
inline constexpr std::u32string_view kRight = U"\x1b[C";
inline constexpr std::u32string_view kLeft = U"\x1b[D";
inline constexpr std::u32string_view kHome = U"\x1b[H";
inline constexpr std::u32string_view kEnd = U"\x1b[F";
inline constexpr std::u32string_view kDelete = U"\x1b[3~";
inline constexpr std::u32string_view kWordRight = U"\x1b[1;5C";
inline constexpr std::u32string_view kWordLeft = U"\x1b[1;5D";
inline constexpr std::u32string_view kDeleteWordLeft = U"\x1b\x7f";
inline constexpr std::u32string_view kDeleteWordRight =
    U"\x1b"
    U"d";
}  // namespace keys

/// Reads the first key from `bytes` into `key`, which it replaces, and
/// returns how many bytes that key took; returns 0, leaving `key` empty,
/// when `bytes` is empty or holds only the start of a key, so that more has
/// to be read first. `key` gets one character for a character or a control
/// byte other than escape, one of the `keys` sequences for a function key
/// that the editor knows (arrows, Home, End, Delete, Ctrl or Alt with the
/// side arrows, Alt-B, Alt-F, Alt-D, Alt-Backspace), and nothing for
/// anything else: an unknown sequence, Alt with another key, a malformed or
/// overlong UTF-8 sequence, a surrogate.
[[nodiscard]] size_t DecodeKey(std::string_view bytes, std::u32string& key);

}  // namespace gitcmt

#endif  // DIALOGUE_KEYS_H_
