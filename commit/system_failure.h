// SPDX-License-Identifier: MIT
// The text of a failed system call, shared by the platform calls of the git
// hand-off: the operation, the path (quoted) and the system's reason, as in
//   open: "/tmp/x/git_commit_42": Permission denied
#ifndef COMMIT_SYSTEM_FAILURE_H_
#define COMMIT_SYSTEM_FAILURE_H_

#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/types.h"

namespace gitcmt {

/// Returns "operation: "path": reason" for the errno value `error`; without
/// a path, "operation: reason".
inline Failure SystemFailure(std::string_view operation, std::string_view path,
                             int error) {
  std::string text(operation);
  text += ": ";
  if (!path.empty()) {
    text += Quote(path);
    text += ": ";
  }
  text += std::strerror(error);
  return Failure{std::move(text)};
}

}  // namespace gitcmt

#endif  // COMMIT_SYSTEM_FAILURE_H_
