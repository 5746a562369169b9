#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/windows/command_line.h"
#include "platform/windows/os_error.h"

namespace kestrova::platform {

using windows::CommandLine;
using windows::LastOsError;

// Windows has no parent that must reap its children: the handles are closed at once and the
// program lives on by itself. It inherits no handle of ours (a lock, a socket), only the
// console's standard streams, and runs in a process group of its own, so an interrupt at our
// console does not reach it. A program name without a folder is looked up as CreateProcessW
// does (the system folders, then PATH).
Status StartDetached(const std::vector<std::string>& argv) {
  TRY_ASSIGN(std::wstring line, CommandLine(argv));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &startup, &started)) {
    return Fail(LastOsError("start", argv[0]));
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return Ok();
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool WaitForProcessExit(int pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // A process we may not wait for still runs; any other failure means none has that id.
    if (GetLastError() != ERROR_ACCESS_DENIED) return true;
    std::this_thread::sleep_for(limit);
    return false;
  }
  // INFINITE (all bits set) would mean no limit.
  const auto wait = static_cast<DWORD>(std::clamp<int64_t>(limit.count(), 0, INFINITE - 1));
  const bool ended = WaitForSingleObject(process, wait) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

}  // namespace kestrova::platform
