#pragma once
// Processes that outlive their starter, and waiting for a process that is not our child.

#include <chrono>
#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova::platform {

// Starts `argv[0]` with the other elements as its arguments and does not wait for it. A
// program name without a slash is looked up on PATH. The process runs in a session of its
// own with a clean signal mask and default signal handling, inherits only the standard
// streams, and is never our child, so it outlives us and never lingers unreaped. Only a
// failure to start it is reported.
Status StartDetached(const std::vector<std::string>& argv);

// The identifier of the running process.
int CurrentProcessId();

// Waits until the process `pid` has ended, at most `limit`; true when it has ended (or never
// existed), false when it still runs after the limit.
bool WaitForProcessExit(int pid, std::chrono::milliseconds limit);

}  // namespace kestrova::platform
