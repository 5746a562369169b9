#include "platform/single_instance.h"

#include <windows.h>

#include <fmt/format.h>

#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {

struct SingleInstanceAccess {
  static std::unique_ptr<SingleInstanceLock> Make(HANDLE mutex) {
    return std::unique_ptr<SingleInstanceLock>(
        new SingleInstanceLock(reinterpret_cast<NativeHandle>(mutex)));
  }
};

namespace {

// A reply slower than this counts as none: a hung instance must not hold the second start.
constexpr DWORD kReplyTimeMs = 3000;

DWORD SessionId() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return session;
}

// Writes all of `data` or reads up to `size` bytes on the overlapped pipe `pipe`, giving up
// after kReplyTimeMs; the bytes moved, or -1.
int64_t PipeTransfer(HANDLE pipe, bool write, void* data, DWORD size) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return -1;
  DWORD moved = 0;
  BOOL done = write ? WriteFile(pipe, data, size, nullptr, &overlapped)
                    : ReadFile(pipe, data, size, nullptr, &overlapped);
  if (!done && GetLastError() == ERROR_IO_PENDING &&
      WaitForSingleObject(overlapped.hEvent, kReplyTimeMs) != WAIT_OBJECT_0) {
    CancelIo(pipe);
  }
  done = GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
  CloseHandle(overlapped.hEvent);
  return done ? static_cast<int64_t>(moved) : -1;
}

// Asks the running instance over its activation pipe; true when it answered that its window
// is shown.
bool ActivateThroughPipe() {
  const std::wstring name = windows::Widen(ActivationSocketPath());
  if (!WaitNamedPipeW(name.c_str(), kReplyTimeMs)) return false;
  const HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  // This process was just started by the user and may hand the foreground on.
  AllowSetForegroundWindow(ASFW_ANY);
  std::string request(kActivateRequest);
  bool shown = false;
  if (PipeTransfer(pipe, true, request.data(), static_cast<DWORD>(request.size())) ==
      static_cast<int64_t>(request.size())) {
    std::string reply;
    char buffer[32];
    while (reply.size() < kActivatedReply.size()) {
      const int64_t got = PipeTransfer(pipe, false, buffer, sizeof buffer);
      if (got <= 0) break;  // closed, timed out or failed
      reply.append(buffer, static_cast<size_t>(got));
    }
    shown = reply == kActivatedReply;
  }
  CloseHandle(pipe);
  return shown;
}

// Brings the top-level window titled `title` forward, restoring it when minimised.
bool ActivateWindowFound(std::string_view title) {
  const HWND window = FindWindowW(nullptr, windows::Widen(title).c_str());
  if (window == nullptr) return false;
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  return true;
}

}  // namespace

// The mutex's name: local to the logon session, so each logged-on user has an instance.
std::string SingleInstanceLockPath() { return "Local\\" + std::string(kSingleInstanceName); }

// A named pipe (the form the desktop's local server takes on Windows). Pipe names are global,
// so the session's number keeps the instances of different logon sessions apart.
std::string ActivationSocketPath() {
  return fmt::format("\\\\.\\pipe\\{}-{}", kSingleInstanceName, SessionId());
}

SingleInstanceLock::~SingleInstanceLock() { (void)Close(); }

Status SingleInstanceLock::Close() {
  if (handle_ == kNoHandle) return Ok();
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  handle_ = kNoHandle;
  if (!CloseHandle(mutex)) return Fail(windows::LastOsError("close", SingleInstanceLockPath()));
  return Ok();
}

Result<SingleInstance> AcquireSingleInstance() {
  const std::string name = SingleInstanceLockPath();
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, windows::Widen(name).c_str());
  const DWORD error = GetLastError();
  if (mutex != nullptr && error != ERROR_ALREADY_EXISTS) {
    return SingleInstance{SingleInstanceAccess::Make(mutex), true};
  }
  if (mutex != nullptr) CloseHandle(mutex);
  if (error == ERROR_ALREADY_EXISTS) return SingleInstance{};
  return Fail(windows::OsError(error, "create mutex", name));
}

// The running instance is asked through its pipe, which also works when its window is hidden
// in the notification area; an instance that does not answer has its window looked up by
// title.
bool ActivateWindowByTitle(std::string_view title) {
  return ActivateThroughPipe() || ActivateWindowFound(title);
}

}  // namespace kestrova::platform
