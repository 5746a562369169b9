#pragma once
// Metadata of open files in the terms of file.h.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova::platform::windows {

// Whether a reparse point with `tag` stands for another place (a symbolic link, a junction):
// such an entry is a link to us. Other reparse points (cloud placeholders, deduplicated files)
// are the files or folders they hold.
bool IsLinkTag(DWORD tag);
FileKind KindOf(DWORD attributes, DWORD reparseTag);

// Windows keeps no permission bits, only a read-only attribute: the bits reported are made up
// from it, 0444 or 0644 for a file, 0755 for a folder (whose read-only attribute restricts
// nothing).
unsigned ModeOf(DWORD attributes);

// Sets or clears the read-only attribute of the open `handle` (which needs
// FILE_WRITE_ATTRIBUTES); ERROR_SUCCESS or the Win32 error.
DWORD SetReadOnly(HANDLE handle, bool readOnly);

// Times as the file system keeps them, in 100 ns units since 1601.
Timestamp FromFileTime(int64_t ticks);
// The file time of `t`; an error naming `path` when the file system cannot hold it.
Result<FILETIME> ToFileTime(Timestamp t, std::string_view path);

// What identifies a file on this machine: its volume and its number on it.
struct FileIdentity {
  DWORD volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
Result<FileIdentity> IdentityOf(HANDLE handle, std::string_view path);

// The metadata of the open `handle` (a link opened itself is described as a link); `path`
// names it in errors.
Result<FileInfo> InfoOf(HANDLE handle, std::string_view path);

}  // namespace kestrova::platform::windows
