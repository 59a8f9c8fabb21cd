// SPDX-License-Identifier: MIT
#include "commit/capture.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace gitcmt {

void ReadUntilEnd(int fd, pid_t pid, int linger_ms,
                  std::chrono::steady_clock::time_point kill_at,
                  std::string& output) {
  using Clock = std::chrono::steady_clock;
  constexpr int kCheckEveryMs = 50;
  char buffer[65536];
  bool ended = false;
  Clock::time_point deadline;
  for (;;) {
    int timeout = kCheckEveryMs;
    // Before the child ends, poll waits until kill_at at most, capped at 50 ms: with 20 ms left
    // the timeout is 20, and a kill_at already passed gives 0.
    if (!ended && kill_at != Clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          kill_at - Clock::now());
      timeout =
          static_cast<int>(std::clamp<long>(left.count(), 0, kCheckEveryMs));
    }
    // After the child has ended, poll waits out the rest of the linger time, so output from
    // processes it left behind is still taken until then.
    if (ended) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      timeout = static_cast<int>(std::max<long>(0, left.count()));
    }
    pollfd ready = {fd, POLLIN, 0};
    int polled = poll(&ready, 1, timeout);
    if (polled < 0 && errno != EINTR) return;
    if (polled > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      // Zero means every process holding the write end has closed it.
      if (n == 0) return;
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
      } else if (errno != EINTR && errno != EAGAIN) {
        return;
      }
    }
    if (!ended) {
      siginfo_t info = {};
      // WNOWAIT leaves the ended child unreaped, so its status stays for the caller to collect.
      if (waitid(P_PID, static_cast<id_t>(pid), &info,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        ended = true;
        deadline = Clock::now() + std::chrono::milliseconds(linger_ms);
      } else if (Clock::now() >= kill_at) {
        kill(pid, SIGKILL);
        // Moving kill_at to the end of time sends SIGKILL only once; the loop then waits for the
        // child to end as usual.
        kill_at = Clock::time_point::max();
      }
    } else if (Clock::now() >= deadline) {
      return;
    }
  }
}

}  // namespace gitcmt
