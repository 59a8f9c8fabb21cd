// SPDX-License-Identifier: MIT
#include "base/text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace gitcmt {
namespace {

// The non-ASCII White_Space characters, UTF-8 encoded. A valid sequence
// starts with a lead byte, which can never be a continuation byte, so
// matching these as whole sequences at either end of a text agrees with
// decoding the text from its start, however malformed the rest is.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
    "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character that `text` starts with, or 0.
size_t LeadingSpace(std::string_view text) {
  if (IsAsciiSpace(text.front())) return 1;
  if (static_cast<unsigned char>(text.front()) < 0x80) return 0;
  for (std::string_view space : kWideSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

// Length of the white-space character that `text` ends with, or 0.
size_t TrailingSpace(std::string_view text) {
  if (IsAsciiSpace(text.back())) return 1;
  if (static_cast<unsigned char>(text.back()) < 0x80) return 0;
  for (std::string_view space : kWideSpaces) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimLeadingSpace(std::string_view text) {
  while (!text.empty()) {
    size_t n = LeadingSpace(text);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  return text;
}

std::string_view TrimSpace(std::string_view text) {
  text = TrimLeadingSpace(text);
  while (!text.empty()) {
    size_t n = TrailingSpace(text);
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

bool StartsWithSpace(std::string_view text) {
  return !text.empty() && LeadingSpace(text) != 0;
}

bool EndsWithSpace(std::string_view text) {
  return !text.empty() && TrailingSpace(text) != 0;
}

void TrimSpaceInPlace(std::string& text) {
  std::string_view kept = TrimSpace(text);
  size_t front = static_cast<size_t>(kept.data() - text.data());
  size_t size = kept.size();
  if (front > 0) text.erase(0, front);
  text.resize(size);
}

}  // namespace gitcmt

namespace gitcmt {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Non-ASCII characters that do not print: the C1 controls, the format
// characters, and the separators and spaces other than U+0020.
constexpr Range kUnprintable[] = {
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},
    {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
    {0x890, 0x891},     {0x8E2, 0x8E2},     {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsPrintable(char32_t c) {
  for (const Range& range : kUnprintable) {
    if (c < range.first) return true;
    if (c <= range.last) return false;
  }
  return true;
}

// The escapes that stand for one byte: the quote, the backslash and the
// C-style controls. Empty for any other character.
std::string_view ShortEscape(char32_t c) {
  constexpr std::pair<char32_t, std::string_view> kEscapes[] = {
      {'"', "\\\""}, {'\\', "\\\\"}, {'\a', "\\a"},
      {'\b', "\\b"}, {'\f', "\\f"},  {'\n', "\\n"},
      {'\r', "\\r"}, {'\t', "\\t"},  {'\v', "\\v"},
  };
  for (const auto& [byte, escape] : kEscapes) {
    if (c == byte) return escape;
  }
  return {};
}

void AppendHex(std::string& out, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

size_t DecodeUtf8(std::string_view text, char32_t& c) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const size_t size = text.empty() ? 0 : Utf8SequenceLength(byte(0));
  if (size == 0 || text.size() < size) return 0;
  c = size == 1 ? byte(0) : byte(0) & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return 0;
  }
  return size;
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    char32_t c;
    size_t size = DecodeUtf8(text, c);
    if (size == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    if (std::string_view escape = ShortEscape(c); !escape.empty()) {
      out += escape;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      AppendHex(out, c, 2);
    } else if (c >= 0x80 && !IsPrintable(c)) {
      out += c > 0xFFFF ? "\\U" : "\\u";
      AppendHex(out, c, c > 0xFFFF ? 8 : 4);
    } else {
      out.append(text.substr(0, size));
    }
    text.remove_prefix(size);
  }
  out += '"';
  return out;
}

}  // namespace gitcmt
