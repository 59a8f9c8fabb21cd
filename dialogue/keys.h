// SPDX-License-Identifier: MIT
// What the bytes from a terminal's keyboard mean to the line editor: UTF-8
// characters, control keys, and the escape sequences of function keys. Only
// the keys the editor binds come through; every other sequence (F1 to F12,
// Insert, Page Up and Down, anything unknown) and every byte that is not
// UTF-8 is dropped whole, so that no stray byte can reach an answer.
//
// A function key reaches the editor as one character of its own, one of the
// C1 control characters U+0080 to U+009F (see `keys`), which no key press
// gives as text: those typed as text are dropped. So no key the editor binds
// starts with Escape, and an Escape the editor gets is always the Escape key
// itself.
#ifndef DIALOGUE_KEYS_H_
#define DIALOGUE_KEYS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace gitcmt {

/// The characters `DecodeKey` gives for the function keys the editor knows,
/// whatever the terminal sent for them.
namespace keys {
inline constexpr std::u32string_view kUp = U"\x80";
inline constexpr std::u32string_view kDown = U"\x81";
inline constexpr std::u32string_view kRight = U"\x82";
inline constexpr std::u32string_view kLeft = U"\x83";
inline constexpr std::u32string_view kHome = U"\x84";
inline constexpr std::u32string_view kEnd = U"\x85";
inline constexpr std::u32string_view kDelete = U"\x86";
inline constexpr std::u32string_view kWordRight = U"\x87";
inline constexpr std::u32string_view kWordLeft = U"\x88";
inline constexpr std::u32string_view kDeleteWordLeft = U"\x89";
inline constexpr std::u32string_view kDeleteWordRight = U"\x8a";
}  // namespace keys

/// What an Escape followed at once by a character other than "[" or "O"
/// means: Alt with that character (as in emacs-like editing), or the Escape
/// key and then that character (as in vi-like editing, where Escape ends
/// typing in).
enum class EscapeFollowed { kAltKey, kTwoKeys };

/// Reads the first key from `bytes` into `key`, which it replaces, and
/// returns how many bytes that key took; returns 0, leaving `key` empty,
/// when `bytes` is empty or holds only the start of a key, so that more has
/// to be read first. A lone Escape is such a start: the caller decides how
/// long to wait for the rest. `key` gets one character for a character or a
/// control byte other than escape, one of the `keys` characters for a
/// function key that the editor knows (arrows, Home, End, Delete, Ctrl or
/// Alt with the side arrows, Alt-B, Alt-F, Alt-D, Alt-Backspace), and nothing
/// for anything else: an unknown sequence, Alt with another key, a C1
/// control character, a malformed or overlong UTF-8 sequence, a surrogate.
/// With `EscapeFollowed::kTwoKeys`, an Escape followed by a character that
/// starts no sequence (or by another Escape) is a key of its own, the
/// escape character.
[[nodiscard]] size_t DecodeKey(
    std::string_view bytes, std::u32string& key,
    EscapeFollowed escape_followed = EscapeFollowed::kAltKey);

}  // namespace gitcmt

#endif  // DIALOGUE_KEYS_H_
