#pragma once
// Another program started by this process, waited for or ended by it.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/native_handle.h"

namespace kestrova::platform {

// What a program run to its end wrote to its standard output, and how it ended.
struct FinishedProgram {
  int status = 0;      // as ChildProcess::Wait gives it
  std::string output;  // at most the first kMaxCollectedOutput bytes
};

class ChildProcess {
 public:
  // Output beyond this is read and dropped, so a chatty program neither blocks nor fills memory.
  static constexpr size_t kMaxCollectedOutput = 64 * 1024;

  // Starts the program at `argv[0]` with the other elements as its arguments, without waiting.
  static Result<ChildProcess> Start(const std::vector<std::string>& argv);

  // Runs the program at `argv[0]` (no shell, no PATH look-up) with the other elements as its
  // arguments, no standard input and its standard error discarded, and collects its standard
  // output until it ends. One still running after `timeLimit` is killed, and the call fails.
  static Result<FinishedProgram> RunToEnd(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeLimit);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and reaped, so none outlives its owner.
  ~ChildProcess();

  // Ends the child at once, giving it no chance to clean up.
  Status Kill();
  // Asks the child to end (a termination signal), as a user's stop would.
  Status Terminate();
  // Waits for the child to end: its exit status, or 128 plus the signal that ended it.
  Result<int> Wait();
  // The exit status as Wait gives it when the child has ended, none while it runs.
  Result<std::optional<int>> TryWait();

 private:
  explicit ChildProcess(NativeHandle process) : process_(process) {}
  NativeHandle process_ = kNoHandle;  // none once reaped
};

}  // namespace kestrova::platform
