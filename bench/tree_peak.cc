// SPDX-License-Identifier: MIT
// Usage: tree_peak COMMAND [ARG]...
//
// Runs COMMAND, with this program's standard streams, and measures the
// memory of its whole process tree: COMMAND and every process it starts,
// such as the git that git-cmt runs. peak_rss cannot tell that: the kernel
// reports the largest peak among a process and its children, never their
// sum, though they run at the same time. This one follows every process with
// ptrace, which stops them only when they start a process, run a program or
// end, and reads each one's peak resident set (VmHWM) as it ends. A thread
// beside it reads the resident sets of the live processes every 2 ms.
//
// The processes of a tree do not all run at the same time: git-cmt may run
// a few short gits one after another, then git log beside itself. The
// figure is the largest sum of the peaks of the processes alive together,
// at any moment when one of them starts: no less than the tree's true peak,
// since no process ever holds more than its own peak; the sampled sum
// approaches that peak from below.
//
// When COMMAND ends it prints on standard error one line with each
// process's command line (cut short), peak and how much of its resident set
// was mapped from files as it ended (git maps its packs, which the page
// cache shares), the sum of them all and the largest sum sampled at one
// moment, then a line with the figure alone in KiB, which bench/run takes.
// Exits with COMMAND's status, or 127 when it could not be started.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Status {
  pid_t tgid = 0;
  long hwm_kib = 0;
  long file_kib = 0;  // of the resident set now, mapped from files
  std::string name;
};

// The command line of process PID: the name of its program without the
// directory, then its arguments, joined by spaces and cut after 100 bytes.
std::string CommandLine(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string line;
  std::getline(file, line, '\0');
  line.erase(0, line.rfind('/') + 1);  // all of it when there is no slash
  std::string argument;
  while (line.size() < 100 && std::getline(file, argument, '\0')) {
    line += " " + argument;
  }
  if (line.size() > 100) line = line.substr(0, 97) + "...";
  return line;
}

// Reads /proc/PID/status: the process of the thread, its peak, its name.
bool ReadStatus(pid_t pid, Status& status) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("Name:", 0) == 0) {
      status.name = line.substr(line.find_first_not_of(" \t", 5));
    } else if (line.rfind("Tgid:", 0) == 0) {
      status.tgid = static_cast<pid_t>(std::atol(line.c_str() + 5));
    } else if (line.rfind("VmHWM:", 0) == 0) {
      status.hwm_kib = std::atol(line.c_str() + 6);
    } else if (line.rfind("RssFile:", 0) == 0) {
      status.file_kib = std::atol(line.c_str() + 8);
    }
  }
  return status.tgid != 0;
}

// The resident set of process PID in KiB, 0 when it is gone.
long ResidentKib(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/statm");
  long size = 0;
  long resident = 0;
  if (!(file >> size >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A process: its name, its peak, and when it started and ended, in the
// order of the events that the tracer sees.
struct Peak {
  std::string name;
  long kib = 0;
  long file_kib = 0;  // mapped from files as it ended
  long start = -1;
  long end = -1;  // -1: never seen ending
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("usage: tree_peak COMMAND [ARG]...\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("tree_peak: fork");
    return 127;
  }
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "tree_peak: %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    std::fputs("tree_peak: the command did not stop to be followed\n", stderr);
    return 127;
  }
  const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                       PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC |
                       PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
  // ptrace takes the options, and below the signal, in its data pointer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  void* const data = reinterpret_cast<void*>(options);
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, data) != 0) {
    std::perror("tree_peak: ptrace");
    kill(child, SIGKILL);
    return 127;
  }

  std::mutex mutex;
  std::set<pid_t> live = {child};  // processes, not threads
  std::atomic<bool> done = false;
  long at_once = 0;
  std::thread sampler([&] {
    while (!done) {
      std::set<pid_t> now;
      {
        const std::lock_guard lock(mutex);
        now = live;
      }
      long sum = 0;
      for (const pid_t pid : now) sum += ResidentKib(pid);
      at_once = std::max(at_once, sum);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::map<pid_t, Peak> peaks;  // by process
  peaks[child].start = 0;
  std::set<pid_t> started = {child};
  int exit_code = 127;
  long tick = 0;
  // Notes that process PID (if it is not a thread of another) has started.
  const auto note_start = [&](pid_t pid) {
    Status process;
    if (!ReadStatus(pid, process) || process.tgid != pid) return false;
    Peak& peak = peaks[pid];
    if (peak.start < 0) peak.start = tick;
    return true;
  };
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  for (;;) {
    const pid_t pid = waitpid(-1, &status, __WALL);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: every process has ended
    }
    ++tick;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      {
        const std::lock_guard lock(mutex);
        live.erase(pid);
      }
      if (pid == child) {
        exit_code =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    const int event = status >> 16;
    int signal = 0;
    if (event == PTRACE_EVENT_EXIT) {
      Status process;
      if (ReadStatus(pid, process)) {
        Peak& peak = peaks[process.tgid];
        peak.name = CommandLine(pid);
        if (peak.name.empty()) peak.name = process.name;
        peak.kib = std::max(peak.kib, process.hwm_kib);
        peak.file_kib = process.file_kib;
        peak.end = tick;
      }
    } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK ||
               event == PTRACE_EVENT_CLONE) {
      unsigned long added = 0;
      ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &added);
      const auto new_pid = static_cast<pid_t>(added);
      if (note_start(new_pid)) {
        const std::lock_guard lock(mutex);
        live.insert(new_pid);
      }
    } else if (event == 0) {
      // A process that has just started stops once with SIGSTOP; any other
      // signal goes on to the process.
      const int stop = WSTOPSIG(status);
      if (stop == SIGSTOP && started.insert(pid).second) {
        note_start(pid);
        signal = 0;
      } else if (stop != SIGTRAP) {
        signal = stop;
      }
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
  }
  done = true;
  sampler.join();

  long sum = 0;
  long together = 0;
  std::ostringstream line;
  line << "tree_peak:";
  for (const auto& [pid, peak] : peaks) {
    if (peak.start < 0) continue;
    line << " [" << peak.name << "] " << peak.kib << " KiB (" << peak.file_kib
         << " of files at the end),";
    sum += peak.kib;
    long alive = 0;
    for (const auto& [other_pid, other] : peaks) {
      if (other.start >= 0 && other.start <= peak.start &&
          (other.end < 0 || other.end > peak.start)) {
        alive += other.kib;
      }
    }
    together = std::max(together, alive);
  }
  line << " all " << sum << " KiB, sampled at once " << at_once << " KiB";
  std::fprintf(stderr, "%s\n%ld\n", line.str().c_str(), together);
  return exit_code;
}
