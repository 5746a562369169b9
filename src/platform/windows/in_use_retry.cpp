/*
 * Repeats a file operation with growing pauses while its code may mean a file in use, then turns
 * the last code into an error; a denied access is enough to retry, but is reported as in use only
 * after a probe of the target.
 */
#include "platform/windows/in_use_retry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/windows/open_below.h"
#include "platform/windows/os_error.h"

namespace kestrova::platform::windows {
namespace {

constexpr std::chrono::milliseconds kRetryTime{2000};

bool MayBeInUse(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

}  // namespace

DWORD RetryWhileInUse(const std::function<DWORD()>& attempt, DWORD alsoRetry) {
  const auto deadline = std::chrono::steady_clock::now() + kRetryTime;
  std::chrono::milliseconds pause{10};
  for (;;) {
    const DWORD code = attempt();
    // Without the first test, a success would match the default `alsoRetry` and be run again.
    const bool again = code != ERROR_SUCCESS && (MayBeInUse(code) || code == alsoRetry);
    if (!again || std::chrono::steady_clock::now() >= deadline) return code;
    std::this_thread::sleep_for(pause);
    // Pauses run 10, 20, 40, 80, 160, then 200 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds{200});
  }
}

Error InUseOrOsError(DWORD code, std::string_view op, std::string_view path,
                     const std::wstring& target) {
  bool inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
  if (code == ERROR_ACCESS_DENIED) {
    // Shares everything, so a sharing violation comes from another handle's refusal; the flags let
    // folders open and links be probed themselves.
    const HANDLE probe = CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
    } else {
      // Any other failure, such as a second denial, stays a plain system error.
      inUse = GetLastError() == ERROR_SHARING_VIOLATION;
    }
  }
  if (!inUse) return OsError(code, op, path);
  std::string context(op);
  context += ' ';
  context += path;
  context += ": the file is in use by another program";
  return Error::FromCode(std::make_error_code(std::errc::device_or_resource_busy), context);
}

}  // namespace kestrova::platform::windows
