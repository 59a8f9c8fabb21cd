// SPDX-License-Identifier: MIT
// Fuzzes the option parser and the quoting of the values it reports.
//
// The input is split at line feeds into the arguments. (A real argument may
// hold a line feed; the name of an unknown option is then printed as it is
// and the message spans two lines. The end-to-end tests show that case.)
//
// Properties:
// - ParseOptions ends in exactly one of three ways: options, with nothing
//   written and the arguments' tail for git; status 0 with the usage listing
//   written; or status 2 with one message line and then the usage listing.
// - Quote, on every argument: one line that starts and ends with a quote,
//   valid UTF-8 without control characters or line separators, and reading
//   it back gives the argument again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "cli/cli.h"
#include "fuzz/check.h"

namespace {

constexpr std::string_view kProgram = "git-cmt";

// Tells whether `text` is well-formed UTF-8 (Unicode's table 3-7).
bool IsValidUtf8(std::string_view text) {
  auto byte = [&](size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100;
  };
  auto in = [](unsigned b, unsigned low, unsigned high) {
    return b >= low && b <= high;
  };
  for (size_t i = 0; i < text.size();) {
    unsigned b0 = byte(i);
    if (b0 < 0x80) {
      i += 1;
    } else if (in(b0, 0xC2, 0xDF) && in(byte(i + 1), 0x80, 0xBF)) {
      i += 2;
    } else if (in(b0, 0xE0, 0xEF) &&
               in(byte(i + 1), b0 == 0xE0 ? 0xA0 : 0x80,
                  b0 == 0xED ? 0x9F : 0xBF) &&
               in(byte(i + 2), 0x80, 0xBF)) {
      i += 3;
    } else if (in(b0, 0xF0, 0xF4) &&
               in(byte(i + 1), b0 == 0xF0 ? 0x90 : 0x80,
                  b0 == 0xF4 ? 0x8F : 0xBF) &&
               in(byte(i + 2), 0x80, 0xBF) && in(byte(i + 3), 0x80, 0xBF)) {
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Tells whether valid UTF-8 `text` holds a control character (C0, DEL, C1)
// or a line or paragraph separator.
bool HasControlOrSeparator(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;  // U+0080 to U+009F
    }
    if (text.substr(i, 3) == "\xE2\x80\xA8" ||
        text.substr(i, 3) == "\xE2\x80\xA9") {
      return true;
    }
  }
  return false;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads back a text in the form Quote writes; no value when it is not in
// that form.
std::optional<std::string> Unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
    return std::nullopt;
  }
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    char kind = body[i + 1];
    i += 2;
    const std::string_view kShort = "\"\"\\\\a\ab\bf\fn\nr\rt\tv\v";
    if (size_t at = kShort.find(kind);
        at != std::string_view::npos && at % 2 == 0) {
      out += kShort[at + 1];
      continue;
    }
    size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    if (digits == 0 || i + digits > body.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t k = 0; k < digits; ++k) {
      char d = body[i + k];
      if (d >= '0' && d <= '9') {
        value = value * 16 + static_cast<uint32_t>(d - '0');
      } else if (d >= 'a' && d <= 'f') {
        value = value * 16 + static_cast<uint32_t>(d - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    i += digits;
    if (kind == 'x') {
      out += static_cast<char>(value);
    } else {
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
      }
      AppendUtf8(out, value);
    }
  }
  return out;
}

void CheckQuote(std::string_view arg) {
  const std::string quoted = gitcmt::Quote(arg);
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' &&
             quoted.back() == '"');
  FUZZ_CHECK(IsValidUtf8(quoted));
  FUZZ_CHECK(!HasControlOrSeparator(quoted));
  FUZZ_CHECK(Unquote(quoted) == arg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::string_view rest = input; !rest.empty();) {
    size_t feed = rest.find('\n');
    args.push_back(rest.substr(0, feed));
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }

  static const std::string usage = [] {
    std::ostringstream out;
    gitcmt::Usage(kProgram, out);
    return out.str();
  }();

  std::ostringstream err;
  gitcmt::ParsedCommandLine parsed = gitcmt::ParseOptions(args, kProgram, err);
  const std::string written = err.str();
  if (!parsed.exit_status) {
    FUZZ_CHECK(written.empty());
    // What goes to git is the arguments' tail, as it was given.
    const std::vector<std::string>& rest = parsed.git_args;
    FUZZ_CHECK(rest.size() <= args.size());
    const size_t skip = args.size() - rest.size();
    for (size_t i = 0; i < rest.size(); ++i) {
      FUZZ_CHECK(rest[i] == args[skip + i]);
    }
  } else if (*parsed.exit_status == 0) {
    FUZZ_CHECK(written == usage);
  } else {
    FUZZ_CHECK(*parsed.exit_status == 2);
    FUZZ_CHECK(written.size() > usage.size() && written.ends_with(usage));
    std::string_view line(written.data(), written.size() - usage.size());
    FUZZ_CHECK(line.size() >= 2 && line.back() == '\n' &&
               line.find('\n') == line.size() - 1);
    FUZZ_CHECK(
        line.starts_with("flag provided but not defined: -") ||
        line.starts_with("bad flag syntax: ") ||
        line.starts_with("invalid boolean value \"") ||
        line.starts_with("flag needs an argument: -") ||
        line.starts_with("不能同时使用 -") ||
        line.starts_with("-check 不接受其他参数: \"") ||
        line.starts_with("-check-range 不接受其他参数: \"") ||
        line.starts_with("-init 不接受其他参数: \"") ||
        line.starts_with("-changelog 不接受其他参数: \"") ||
        line.starts_with("-next-version 不接受其他参数: \"") ||
        line.starts_with("-bump 不接受其他参数: \"") ||
        line.starts_with("-notes 不接受其他参数: \"") ||
        line.starts_with("-pre 只能与 -next-version 或 -bump 一起使用") ||
        line.starts_with("-pre 的标识 \"") ||
        line.starts_with("-package 只能与 -changelog、-next-version、-bump 或 "
                         "-notes 一起使用"));
  }

  for (std::string_view arg : args) CheckQuote(arg);
  return 0;
}
