// SPDX-License-Identifier: MIT
// Fuzzes the reading of the team's .git-cmt.toml: any bytes give either one
// line of diagnostic in the compiler style, naming the file, or a
// convention that keeps every rule the file is held to (at least one type;
// type names of ASCII letters, digits, '-' and '_', unique in any case;
// descriptions and changelog titles not blank; scopes not blank, without
// ')', unique; a limit of at least 10; some scope possible when one is
// required).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/text.h"
#include "convention/config.h"
#include "fuzz/check.h"

namespace {

bool IsTypeName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

void CheckConvention(const gitcmt::Convention& convention) {
  FUZZ_CHECK(!convention.types.empty());
  for (const gitcmt::TypeRule& type : convention.types) {
    FUZZ_CHECK(IsTypeName(type.Name));
    FUZZ_CHECK(convention.FindTypeIgnoringCase(type.Name) == &type);
    FUZZ_CHECK(!gitcmt::TrimSpace(type.Description).empty());
    FUZZ_CHECK(type.changelog.empty() ||
               !gitcmt::TrimSpace(type.changelog).empty());
  }
  for (size_t i = 0; i < convention.scopes.size(); ++i) {
    const std::string_view scope = convention.scopes[i];
    FUZZ_CHECK(!gitcmt::TrimSpace(scope).empty());
    // Every listed scope can stand in a header as it is, and is no number.
    FUZZ_CHECK(!gitcmt::ScopeFault(scope));
    std::string_view digits = scope;
    if (digits.starts_with('+') || digits.starts_with('-'))
      digits.remove_prefix(1);
    FUZZ_CHECK(digits.empty() || digits.find_first_not_of("0123456789") !=
                                     std::string_view::npos);
    FUZZ_CHECK(std::find(convention.scopes.begin(),
                         convention.scopes.begin() + static_cast<ptrdiff_t>(i),
                         scope) ==
               convention.scopes.begin() + static_cast<ptrdiff_t>(i));
    FUZZ_CHECK(convention.ScopeAllowed(scope));
  }
  FUZZ_CHECK(!convention.max_length || *convention.max_length >= 10);
  FUZZ_CHECK(convention.other_scopes || !convention.scopes.empty());
  for (const gitcmt::TypeRule& type : convention.types) {
    FUZZ_CHECK(type.changelog != gitcmt::kBreakingSection &&
               type.changelog != gitcmt::kRevertSection);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gitcmt::ConventionOrFailure read = gitcmt::ParseConvention(text, "t.toml");
  if (const auto* failure = std::get_if<gitcmt::Failure>(&read)) {
    const std::string& line = failure->text;
    FUZZ_CHECK(line.starts_with("t.toml:"));
    FUZZ_CHECK(line.find(": 错误: ") != std::string::npos);
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    return 0;
  }
  // The value outlives the parse and its copy reads the same.
  const gitcmt::Convention copy = std::get<gitcmt::Convention>(read);
  read = gitcmt::Failure{};
  CheckConvention(copy);
  return 0;
}
