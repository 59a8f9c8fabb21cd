// SPDX-License-Identifier: MIT
// Fuzzes the reading of the version files that -bump writes, whose text
// people and their tools write. The first byte chooses the kind (its low
// three bits: package.json, package-lock.json, Cargo.toml, Cargo.lock with
// the crate "a", pyproject.toml); the rest is the file. Any bytes give
// either one line "NAME:LINE:COL: 错误: …" or the places of the version
// values, in order, inside the text, and writing a version there changes
// those bytes and no other: the text before, between and after them stays,
// and reading the result again finds the new version, at the same places
// shifted by what the writing added.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/check.h"
#include "release/version_files.h"

namespace {

constexpr std::string_view kVersion = "9.8.7-rc.1";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using gitcmt::VersionFileKind;
  using gitcmt::VersionSpots;
  const VersionFileKind kind = gitcmt::kVersionFileKinds[(data[0] & 7) % 5];
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const gitcmt::VersionSpotsOrFailure read =
      gitcmt::FindVersionSpots(kind, text, "a");
  if (const auto* failure = std::get_if<gitcmt::Failure>(&read)) {
    const std::string name(gitcmt::FileName(kind));
    FUZZ_CHECK(failure->text.starts_with(name + ":"));
    FUZZ_CHECK(failure->text.find(": 错误: ") != std::string::npos);
    FUZZ_CHECK(failure->text.find('\n') == std::string::npos);
    return 0;
  }
  const VersionSpots& spots = std::get<VersionSpots>(read);
  FUZZ_CHECK((spots.state == VersionSpots::State::kFound) ==
             !spots.spots.empty());
  size_t from = 0;
  for (const gitcmt::VersionSpot& spot : spots.spots) {
    FUZZ_CHECK(from <= spot.begin && spot.begin <= spot.end &&
               spot.end <= text.size());
    from = spot.end;
  }
  if (spots.spots.empty()) return 0;
  const std::string written = gitcmt::WriteVersion(text, spots.spots, kVersion);
  // Every byte outside the values is where it was, shifted by the change.
  size_t shift = 0;
  from = 0;
  for (const gitcmt::VersionSpot& spot : spots.spots) {
    FUZZ_CHECK(written.compare(from + shift, spot.begin - from,
                               text.substr(from, spot.begin - from)) == 0);
    FUZZ_CHECK(written.compare(spot.begin + shift, kVersion.size(), kVersion) ==
               0);
    shift += kVersion.size();
    shift -= spot.end - spot.begin;
    from = spot.end;
  }
  FUZZ_CHECK(written.size() == text.size() + shift);
  FUZZ_CHECK(
      written.compare(from + shift, std::string::npos, text.substr(from)) == 0);
  // The file still parses, and holds the new version where it held the old.
  const gitcmt::VersionSpotsOrFailure again =
      gitcmt::FindVersionSpots(kind, written, "a");
  FUZZ_CHECK(std::holds_alternative<VersionSpots>(again));
  const VersionSpots& now = std::get<VersionSpots>(again);
  FUZZ_CHECK(now.spots.size() == spots.spots.size());
  for (const gitcmt::VersionSpot& spot : now.spots) {
    FUZZ_CHECK(std::string_view(written).substr(
                   spot.begin, spot.end - spot.begin) == kVersion);
  }
  return 0;
}
