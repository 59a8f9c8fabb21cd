// SPDX-License-Identifier: MIT
// Work done beside the dialogue: a function run in a child process of the
// tool's, whose text result comes back through a pipe, so that the tool
// takes it when it is ready and never waits for it.
//
// Calling sequence:
//
//   BackgroundWork work([] { return ...; });  // forks at once
//   ...
//   std::optional<std::string> text = work.TakeIfDone();  // never waits
//   work.Stop();  // or the destructor
//
// The object owns the child, everything the child starts and the pipe's
// read end. The child runs in a process group of its own, which `Stop` (and
// the destructor) ends with SIGKILL before reaping the child, so nothing it
// started outlives the object. When the tool itself ends by a signal, the
// child gets SIGTERM from the system (on Linux), and that ends its group
// too. Construct it while the tool has one thread.
#ifndef COMMIT_BACKGROUND_H_
#define COMMIT_BACKGROUND_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace gitcmt {

class BackgroundWork {
 public:
  /// Starts `work` in a new child process. When that cannot be done,
  /// nothing runs and `TakeIfDone` never gives a value.
  explicit BackgroundWork(const std::function<std::string()>& work);
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  /// Returns the text that `work` returned, once the child has handed it
  /// over and ended normally; no value while the child still runs, or when
  /// it failed (then it has been reaped). Never waits. After a value, or
  /// after the child failed, nothing more comes.
  [[nodiscard]] std::optional<std::string> TakeIfDone();

  /// Whether the child may still hand over a text: it was started and has
  /// been neither taken from, found failed, nor stopped.
  [[nodiscard]] bool Pending() const { return pid_ != 0; }

  /// Ends the child and its process group, reaps the child and closes the
  /// pipe; does nothing when that is done already.
  void Stop();

 private:
  pid_t pid_ = 0;
  int read_end_ = -1;
  std::string received_;
};

}  // namespace gitcmt

#endif  // COMMIT_BACKGROUND_H_
