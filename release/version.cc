// SPDX-License-Identifier: MIT
#include "release/version.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gitcmt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifierChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '-';
}

bool AllDigits(std::string_view s) { return std::ranges::all_of(s, IsDigit); }

// Reads a whole string of digits without a leading zero; no value when it
// is empty, has another character, a leading zero or does not fit.
std::optional<uint64_t> ReadNumber(std::string_view s) {
  if (s.empty() || !AllDigits(s) || (s.size() > 1 && s[0] == '0')) {
    return std::nullopt;
  }
  uint64_t n = 0;
  for (char c : s) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Whether `s` is dot-joined non-empty identifiers of [0-9A-Za-z-], with no
// leading zero in the numeric ones when `numeric_rule` is set.
bool ValidIdentifiers(std::string_view s, bool numeric_rule) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view id =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos
                                                      : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!IsIdentifierChar(c)) return false;
    }
    if (numeric_rule && id.size() > 1 && id[0] == '0' && AllDigits(id)) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Splits off the next dot-separated identifier of `s`, consuming it.
std::string_view NextIdentifier(std::string_view& s) {
  const size_t dot = s.find('.');
  const std::string_view id = s.substr(0, dot);
  s = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  return id;
}

int CompareIdentifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = AllDigits(a);
  const bool b_numeric = AllDigits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros, a longer number is a larger one; this also
    // orders numbers too large for 64 bits, which parsing never lets in.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareNumbers(uint64_t a, uint64_t b) {
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// A release (no pre-release part) ranks above its pre-releases, and a
// longer list of identifiers above one it begins: both order "has more"
// above "has none".
int CompareEmpty(bool a_empty, bool b_empty) {
  if (a_empty == b_empty) return 0;
  return a_empty ? 1 : -1;
}

}  // namespace

std::string Version::Name() const {
  std::string name = prefix + std::to_string(major) + "." +
                     std::to_string(minor) + "." + std::to_string(patch);
  if (!prerelease.empty()) name += "-" + prerelease;
  if (!build.empty()) name += "+" + build;
  return name;
}

std::optional<Version> ParseVersionTag(std::string_view name) {
  Version v;
  if (!name.empty() && name[0] == 'v') {
    v.prefix = "v";
    name.remove_prefix(1);
  }
  // The build part is whatever follows the first "+", and the pre-release
  // part whatever follows the first "-" before it: identifiers may hold
  // "-" but never "+".
  const size_t plus = name.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = name.substr(plus + 1);
    if (!ValidIdentifiers(build, /*numeric_rule=*/false)) return std::nullopt;
    v.build = build;
    name = name.substr(0, plus);
  }
  const size_t dash = name.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = name.substr(dash + 1);
    if (!ValidIdentifiers(pre, /*numeric_rule=*/true)) return std::nullopt;
    v.prerelease = pre;
    name = name.substr(0, dash);
  }
  uint64_t* const numbers[] = {&v.major, &v.minor, &v.patch};
  for (size_t i = 0; i < 3; ++i) {
    const size_t dot = name.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const std::optional<uint64_t> n = ReadNumber(name.substr(0, dot));
    if (!n) return std::nullopt;
    *numbers[i] = *n;
    name = i < 2 ? name.substr(dot + 1) : std::string_view();
  }
  return v;
}

std::optional<Version> ParsePackageTag(std::string_view name,
                                       std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::optional<Version> own = ParseVersionTag(name.substr(prefix.size()));
  // "v" belongs to the prefix: "create-vite@v1.0.0" is none of its.
  if (!own || (!own->prefix.empty() && !prefix.empty())) return std::nullopt;
  own->prefix.insert(0, prefix);
  return own;
}

int ComparePrecedence(const Version& a, const Version& b) {
  if (int c = CompareNumbers(a.major, b.major)) return c;
  if (int c = CompareNumbers(a.minor, b.minor)) return c;
  if (int c = CompareNumbers(a.patch, b.patch)) return c;
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return CompareEmpty(a.prerelease.empty(), b.prerelease.empty());
  }
  std::string_view rest_a = a.prerelease;
  std::string_view rest_b = b.prerelease;
  while (!rest_a.empty() && !rest_b.empty()) {
    if (int c = CompareIdentifiers(NextIdentifier(rest_a),
                                   NextIdentifier(rest_b))) {
      return c;
    }
  }
  return -CompareEmpty(rest_a.empty(), rest_b.empty());
}

Version NextVersion(const Version& base, Bump bump) {
  Version next;
  next.prefix = base.prefix;
  next.major = base.major;
  next.minor = base.minor;
  next.patch = base.patch;
  if (bump == Bump::kMajor && base.major == 0) bump = Bump::kMinor;
  switch (bump) {
    case Bump::kMajor:
      ++next.major;
      next.minor = 0;
      next.patch = 0;
      break;
    case Bump::kMinor:
      ++next.minor;
      next.patch = 0;
      break;
    case Bump::kPatch:
      ++next.patch;
      break;
    case Bump::kNone:
      break;
  }
  return next;
}

bool IsPreReleaseIdentifier(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, IsIdentifierChar) &&
         !AllDigits(id);
}

std::optional<uint64_t> PreReleaseNumber(const Version& stable,
                                         std::string_view id,
                                         const Version& tag) {
  if (tag.prefix != stable.prefix || tag.major != stable.major ||
      tag.minor != stable.minor || tag.patch != stable.patch) {
    return std::nullopt;
  }
  std::string_view rest = tag.prerelease;
  if (!rest.starts_with(id) || rest.substr(id.size(), 1) != ".") {
    return std::nullopt;
  }
  return ReadNumber(rest.substr(id.size() + 1));
}

Version WithPreRelease(Version stable, std::string_view id, uint64_t n) {
  stable.prerelease = std::string(id) + "." + std::to_string(n);
  stable.build.clear();
  return stable;
}

}  // namespace gitcmt
