#pragma once
// Another program started by this process, waited for or ended by it.

#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova::platform {

class ChildProcess {
 public:
  // Starts the program at `argv[0]` with the other elements as its arguments, without waiting.
  static Result<ChildProcess> Start(const std::vector<std::string>& argv);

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

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  int pid_ = -1;  // -1 once reaped
};

}  // namespace kestrova::platform
