/*
 * Translates Win32 error codes into Error values with a short context. OsError joins the operation
 * and the path, then asks PosixMeaning for an errno value; the answer decides which category the
 * code is stored under. LastOsError feeds it the calling thread's last error.
 */
#include "platform/windows/os_error.h"

#include <windows.h>

#include <cerrno>
#include <system_error>

namespace kestrova::platform::windows {
namespace {

// The POSIX meaning of a Win32 error code; 0 when it has none.
int PosixMeaning(unsigned long code) {
  // Several Win32 codes fold into one errno value, so the finer distinction is lost: a missing
  // file and a missing folder both become ENOENT.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    case ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    default:
      return 0;
  }
}

}  // namespace

Error OsError(unsigned long win32Code, std::string_view op, std::string_view path) {
  std::string context(op);
  if (!path.empty()) {
    context += ' ';
    context += path;
  }
  const int posix = PosixMeaning(win32Code);
  // ERROR_SHARING_VIOLATION becomes EBUSY in the generic category, whereas a code that maps to 0
  // keeps its own number in the system category.
  const std::error_code code = posix != 0
                                   ? std::error_code(posix, std::generic_category())
                                   : std::error_code(static_cast<int>(win32Code),
                                                     std::system_category());
  return Error::FromCode(code, context);
}

// Call it right after the failing function, since another Win32 call in between may replace the
// last error.
Error LastOsError(std::string_view op, std::string_view path) {
  return OsError(GetLastError(), op, path);
}

}  // namespace kestrova::platform::windows
