// SPDX-License-Identifier: MIT
// Reading a child's output to its end, within time limits: a child that
// outlives its time is killed, and whatever it leaves behind holding the
// output open cannot keep the tool waiting.
#ifndef COMMIT_CAPTURE_H_
#define COMMIT_CAPTURE_H_

#include <sys/types.h>

#include <chrono>
#include <string>

namespace gitcmt {

/// Reads `fd` to its end into `output`, while the child `pid` runs. Once
/// the child has ended (it is not reaped here), whatever still holds the
/// pipe open gets `linger_ms` more milliseconds. A child still running at
/// `kill_at` (unless that is the end of time) is killed with SIGKILL.
void ReadUntilEnd(int fd, pid_t pid, int linger_ms,
                  std::chrono::steady_clock::time_point kill_at,
                  std::string& output);

}  // namespace gitcmt

#endif  // COMMIT_CAPTURE_H_
