#include "platform/single_instance.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>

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

// Reads from `pipe` until `reply` holds `want` bytes, the other end closes, or kReplyTimeMs
// have passed. The pipe is polled for what it holds, so that no read is left pending.
void ReadReply(HANDLE pipe, std::string& reply, size_t want) {
  const ULONGLONG giveUp = GetTickCount64() + kReplyTimeMs;
  char buffer[32];
  while (reply.size() < want) {
    DWORD ready = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr)) return;  // closed
    if (ready == 0) {
      if (GetTickCount64() >= giveUp) return;
      Sleep(10);
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(ready, sizeof buffer), &got, nullptr)) return;
    reply.append(buffer, got);
  }
}

// Asks the running instance over its activation pipe; true when it answered that its window
// is shown.
bool ActivateThroughPipe() {
  const std::wstring name = windows::Widen(ActivationSocketPath());
  // Every instance of the pipe busy with another client: tried again for a while. (Polled,
  // not WaitNamedPipeW, which may wait past its limit for a pipe whose server has gone.)
  HANDLE pipe = INVALID_HANDLE_VALUE;
  const ULONGLONG giveUp = GetTickCount64() + kReplyTimeMs;
  for (;;) {
    pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (pipe != INVALID_HANDLE_VALUE) break;
    if (GetLastError() != ERROR_PIPE_BUSY || GetTickCount64() >= giveUp) return false;
    Sleep(20);
  }
  // This process was just started by the user and may hand the foreground on.
  AllowSetForegroundWindow(ASFW_ANY);
  // The request is far smaller than a pipe's buffer: writing it does not wait for the reader.
  DWORD written = 0;
  bool shown = false;
  if (WriteFile(pipe, kActivateRequest.data(), static_cast<DWORD>(kActivateRequest.size()),
                &written, nullptr) &&
      written == kActivateRequest.size()) {
    std::string reply;
    ReadReply(pipe, reply, kActivatedReply.size());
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
