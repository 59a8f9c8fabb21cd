// SPDX-License-Identifier: MIT
// Fuzzes the links made from a remote's address, which people type by hand:
// any bytes give links or none, without a fault; links given start with
// "https://" and hold no white space (Unicode's included), no quote and no
// control character (C0, DEL or C1), so that none can end or break the
// Markdown link it is written into; and the same address gives the same
// links again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz/check.h"
#include "release/links.h"

namespace {

// The characters with the Unicode White_Space property.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether `link` is fit to stand in a Markdown link: a byte that is not
// valid UTF-8 is taken as it is, never as white space or a control.
bool Clean(std::string_view link) {
  while (!link.empty()) {
    char32_t c = 0;
    size_t size = gitcmt::DecodeUtf8(link, c);
    if (size == 0) {
      size = 1;
    } else if (IsWhiteSpace(c) || IsControl(c) || c == '"' || c == '\'') {
      return false;
    }
    link.remove_prefix(size);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::optional<gitcmt::Links> links = gitcmt::LinksFor(url);
  const std::optional<gitcmt::Links> again = gitcmt::LinksFor(url);
  FUZZ_CHECK(links.has_value() == again.has_value());
  if (!links) return 0;
  FUZZ_CHECK(links->base == again->base && links->gitlab == again->gitlab);
  FUZZ_CHECK(links->base.starts_with("https://"));
  for (const std::string& link :
       {links->base, links->Commit("0123456789abcdef"),
        links->Compare("v1.0.0", "v1.1.0"), links->Tree("v1.1.0"),
        links->Issue("12")}) {
    FUZZ_CHECK(Clean(link));
  }
  return 0;
}
