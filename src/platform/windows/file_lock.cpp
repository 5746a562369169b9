#include "platform/file_lock.h"

#include <windows.h>

#include "platform/windows/file_info.h"
#include "platform/windows/open_below.h"
#include "platform/windows/os_error.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"

// The NTSTATUS behind the last error of this thread (ntdll, not declared by the headers).
extern "C" NTSTATUS NTAPI RtlGetLastNtStatus();

namespace kestrova::platform {
namespace {

using windows::OwnedHandle;

// Whether the open lock file is still the file at `path`. A holder may rename or remove the
// folder that holds it; whoever waited on the old file must not believe it holds the lock of
// whatever is at `path` now.
bool StillAtPath(HANDLE handle, const std::wstring& path) {
  const OwnedHandle named(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, windows::kShareAll,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!named.valid()) return false;
  const auto opened = windows::IdentityOf(handle, {});
  const auto current = windows::IdentityOf(named.get(), {});
  return opened && current && *opened == *current;
}

// Locks the file at `path` (created when missing) without waiting; an invalid handle when it is
// held elsewhere.
Result<OwnedHandle> LockAt(const std::string& path) {
  const std::wstring wide = windows::SystemPath(path);
  for (;;) {
    // Shared for removal: the file may go (and a new one take its place) while held, as on
    // POSIX; StillAtPath tells a taker when that happened.
    OwnedHandle handle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, windows::kShareAll,
                                   nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!handle.valid()) {
      // A lock file removed while held keeps its name until its holder closes it, where the
      // system does not free names at once: the lock is held still.
      constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
      if (GetLastError() == ERROR_ACCESS_DENIED && RtlGetLastNtStatus() == kDeletePending) {
        return OwnedHandle();
      }
      return Fail(windows::LastOsError("open", path));
    }
    // Windows byte-range locks are mandatory: the byte locked lies far beyond any content, so
    // that the file stays readable (a copy of the folder that holds it, say).
    OVERLAPPED beyond{};
    beyond.OffsetHigh = 0x40000000;
    if (!LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &beyond)) {
      const DWORD code = GetLastError();
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return OwnedHandle();
      return Fail(windows::OsError(code, "lock", path));
    }
    if (StillAtPath(handle.get(), wide)) return handle;
    // Moved or removed meanwhile: lock what is at the path now.
  }
}

}  // namespace

Result<std::optional<FileLock>> FileLock::TryAcquire(const std::string& path) {
  TRY_ASSIGN(OwnedHandle handle, LockAt(path));
  if (!handle.valid()) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock(reinterpret_cast<NativeHandle>(handle.release())));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

// Closing the handle releases the lock.
FileLock::~FileLock() {
  if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace kestrova::platform
