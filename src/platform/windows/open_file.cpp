// The File class: handles opened so that others may still read, write, rename and remove the
// file while we hold it.

#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/file_info.h"
#include "platform/windows/open_below.h"
#include "platform/windows/open_regular.h"
#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/written_handles.h"

namespace kestrova::platform {

using windows::LastOsError;
using windows::OsError;

namespace {

HANDLE HandleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Read and write access, and what Info and SetMode need besides.
constexpr DWORD kWriteAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;

Result<File> OpenWith(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                      unsigned mode) {
  // A file created without the owner's write bit is read-only (the only bit Windows keeps).
  const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE handle = CreateFileW(windows::SystemPath(path).c_str(), access, windows::kShareAll,
                                    nullptr, disposition, attributes | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Windows refuses to open a folder as a file with "access denied"; say what POSIX says.
    const DWORD found = GetFileAttributesW(windows::SystemPath(path).c_str());
    if (code == ERROR_ACCESS_DENIED && found != INVALID_FILE_ATTRIBUTES &&
        (found & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Fail(Error::FromCode(std::make_error_code(std::errc::is_a_directory), "open " + path));
    }
    return Fail(OsError(code, "open", path));
  }
  return File::FromNative(reinterpret_cast<NativeHandle>(handle), path);
}

// At most this much per ReadFile or WriteFile call, whose sizes are 32-bit.
constexpr size_t kMaxTransfer = size_t{1} << 30;

}  // namespace

namespace windows {

Result<File> AdoptRegular(OwnedHandle handle, const std::string& path) {
  File file = File::FromNative(reinterpret_cast<NativeHandle>(handle.release()), path);
  TRY_ASSIGN(const FileInfo info, file.Info());
  if (info.kind != FileKind::kRegular) return FailWrap("open " + path, ErrNotRegularFile);
  return file;
}

}  // namespace windows

File File::FromNative(NativeHandle handle, std::string path) { return File(handle, std::move(path)); }

Result<File> File::OpenRead(const std::string& path) {
  return OpenWith(path, GENERIC_READ, OPEN_EXISTING, 0, 0644);
}

Result<File> File::OpenReadRegular(const std::string& path) {
  // Folders are opened too (backup semantics), to be refused as not regular as on POSIX.
  // Opening a pipe's name connects to it without waiting; a device is refused after opening.
  TRY_ASSIGN(File file, OpenWith(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 0644));
  return windows::AdoptRegular(windows::OwnedHandle(HandleOf(std::exchange(file.handle_, kNoHandle))),
                               path);
}

Result<File> File::CreateNew(const std::string& path, unsigned mode) {
  return OpenWith(path, kWriteAccess, CREATE_NEW, 0, mode);
}

Result<File> File::OpenTruncate(const std::string& path, unsigned mode) {
  // CREATE_ALWAYS would refuse a hidden file; truncating what OPEN_ALWAYS opened does not.
  TRY_ASSIGN(File file, OpenWith(path, kWriteAccess, OPEN_ALWAYS, 0, mode));
  if (!SetEndOfFile(HandleOf(file.handle_))) return Fail(LastOsError("truncate", path));
  return file;
}

Result<File> File::OpenTruncateExisting(const std::string& path) {
  return OpenWith(path, kWriteAccess, TRUNCATE_EXISTING, 0, 0644);
}

Result<File> File::OpenAppend(const std::string& path, unsigned mode) {
  // Append access alone: every write lands at the end, whoever else writes the file.
  return OpenWith(path, FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  OPEN_ALWAYS, 0, mode);
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) windows::FlushAndClose(HandleOf(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (handle_ != kNoHandle) windows::FlushAndClose(HandleOf(handle_));
}

Result<size_t> File::Read(char* buffer, size_t size) {
  DWORD got = 0;
  if (!::ReadFile(HandleOf(handle_), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &got,
                nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return Fail(OsError(code, "read", path_));
  }
  return got;
}

Status File::Seek(int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(HandleOf(handle_), to, nullptr, FILE_BEGIN)) {
    return Fail(LastOsError("seek", path_));
  }
  return Ok();
}

Result<size_t> File::ReadAt(char* buffer, size_t size, int64_t offset) {
  // A read at an offset moves a synchronous handle's position: put it back afterwards.
  LARGE_INTEGER position;
  const LARGE_INTEGER zero{};
  if (!SetFilePointerEx(HandleOf(handle_), zero, &position, FILE_CURRENT)) {
    return Fail(LastOsError("seek", path_));
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  const bool read = ::ReadFile(HandleOf(handle_), buffer,
                             static_cast<DWORD>(std::min(size, kMaxTransfer)), &got, &at);
  const DWORD code = read ? ERROR_SUCCESS : GetLastError();
  if (!SetFilePointerEx(HandleOf(handle_), position, nullptr, FILE_BEGIN)) {
    return Fail(LastOsError("seek", path_));
  }
  if (code == ERROR_HANDLE_EOF) return 0;
  if (code != ERROR_SUCCESS) return Fail(OsError(code, "read", path_));
  return got;
}

Status File::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!::WriteFile(HandleOf(handle_), data.data(),
                   static_cast<DWORD>(std::min(data.size(), kMaxTransfer)), &written, nullptr)) {
      return Fail(LastOsError("write", path_));
    }
    data.remove_prefix(written);
  }
  windows::NoteWritten(HandleOf(handle_));
  return Ok();
}

Status File::Sync() {
  windows::TakeWritten(HandleOf(handle_));
  if (!FlushFileBuffers(HandleOf(handle_))) return Fail(LastOsError("sync", path_));
  return Ok();
}

// Only the owner's write bit has a meaning here: the read-only attribute.
Status File::SetMode(unsigned mode) {
  const DWORD code = windows::SetReadOnly(HandleOf(handle_), !(mode & 0200));
  if (code != ERROR_SUCCESS) return Fail(OsError(code, "chmod", path_));
  return Ok();
}

Result<FileInfo> File::Info() { return windows::InfoOf(HandleOf(handle_), path_); }

Status File::Close() {
  if (handle_ == kNoHandle) return Ok();
  const HANDLE handle = HandleOf(std::exchange(handle_, kNoHandle));
  if (!windows::FlushAndClose(handle)) return Fail(LastOsError("close", path_));
  return Ok();
}

}  // namespace kestrova::platform
