// SPDX-License-Identifier: MIT
// Fuzzes the update of a changelog file in place, whose text people edit by
// hand. The first byte of the input chooses whether the history has
// unreleased changes that show, and whether there is a file at all; the
// rest is the old file. The update is made as the tool makes it, for a
// history with the releases v1.0.0 and v1.1.0: the first heading of the file
// that names one of them bounds what is kept, and the sections of what is
// above it go in. It never faults, and it is idempotent: updating the
// result again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "release/changelog_file.h"

namespace {

// The sections of the history's releases, lowest first, and of what is not
// released yet, as the tool writes them.
constexpr std::string_view kReleases[] = {"v1.0.0", "v1.1.0"};
constexpr std::string_view kReleaseSections[] = {
    "## [v1.0.0](https://github.com/o/r/tree/v1.0.0) (2026-01-01)\n\n"
    "### 新的功能\n\n- **a:** one (0123abc)\n",
    "## v1.1.0 (2026-01-02)\n\n### 修补错误\n\n- **b:** two (4567def)\n\n"
    "### 不兼容的变动\n\n- **b:** gone (4567def)\n  note\n",
};
constexpr std::string_view kUnreleased =
    "## 未发布\n\n### 新的功能\n\n- **c:** three (89abcde)，关闭 #12\n";

// The file after the tool updated `old`.
std::string Update(std::optional<std::string_view> old, bool unreleased) {
  size_t above = 0;  // the releases from here up are written
  std::optional<size_t> kept_from;
  if (old) {
    for (const gitcmt::ReleaseHeading& heading :
         gitcmt::FindReleaseHeadings(*old)) {
      size_t release = 0;
      while (release < 2 && kReleases[release] != heading.tag) ++release;
      if (release == 2) continue;
      above = release + 1;
      kept_from = heading.offset;
      break;
    }
  }
  std::vector<std::string_view> parts;
  if (unreleased) parts.push_back(kUnreleased);
  for (size_t release = 2; release > above; --release) {
    parts.push_back(kReleaseSections[release - 1]);
  }
  std::string sections;
  for (std::string_view part : parts) {
    if (!sections.empty()) sections += '\n';
    sections += part;
  }
  return gitcmt::MergeChangelog(old, sections, kept_from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool unreleased = (data[0] & 1) != 0;
  const bool no_file = (data[0] & 2) != 0;
  std::optional<std::string_view> old;
  if (!no_file)
    old = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string first = Update(old, unreleased);
  const std::string second = Update(first, unreleased);
  FUZZ_CHECK(first == second);
  return 0;
}
