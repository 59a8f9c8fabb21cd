// SPDX-License-Identifier: MIT
// The team's file, .git-cmt.toml, read into a `Convention` and written out
// from one.
//
// Calling sequence:
//
//   ConventionOrFailure read = ParseConvention(text, ".git-cmt.toml");
//   if (const Failure* failure = std::get_if<Failure>(&read)) ...
//   const Convention& convention = std::get<Convention>(read);
//
// The file is TOML with three optional parts, every key optional:
//
//   [[types]]            name, description, changelog, bump (in this order
//                        the types replace the default ones)
//   [scope]              required, values, others
//   [header]             max-length
//
// A key the file leaves out has the value of `DefaultConvention()`, so an
// empty file is the default convention. A broken file is one failure, the
// first problem in the file's order, told in the compiler style of the
// check: "<shown_path>:LINE:COL: 错误: <text>", at the key or value at fault
// (columns count characters from 1).
//
// Nothing here touches the system; config_file.h finds and reads the file.
#ifndef CONVENTION_CONFIG_H_
#define CONVENTION_CONFIG_H_

#include <string>
#include <string_view>
#include <variant>

#include "base/types.h"
#include "convention/rules.h"

namespace gitcmt {

/// A convention read from a file, or why the file does not give one.
using ConventionOrFailure = std::variant<Convention, Failure>;

/// Reads `text`, the contents of a .git-cmt.toml, into a convention whose
/// texts live in its own `texts`. `shown_path` names the file in the
/// failure. A failure when `text` is not TOML (the parser's own words follow
/// the tool's), holds a key that is not one of its table's (the failure
/// names the known ones), a value of the wrong kind, a type without a name
/// or a description, a type name other than ASCII letters, digits, '-' and
/// '_' or the same as an earlier one in any case of its letters, an empty
/// description or changelog title, a bump other than "minor" and "patch",
/// no types at all, a scope that is empty, holds ')' or is listed twice, no
/// listed scope when a scope is required and no other is allowed, or a
/// max-length under 10.
[[nodiscard]] ConventionOrFailure ParseConvention(std::string_view text,
                                                  std::string_view shown_path);

/// The default convention written out as a .git-cmt.toml: every key of the
/// file, each explained by a short comment (the header's limit, which the
/// default has none of, commented out). `ParseConvention` reads it back as
/// `DefaultConvention()`.
[[nodiscard]] std::string InitText();

}  // namespace gitcmt

#endif  // CONVENTION_CONFIG_H_
