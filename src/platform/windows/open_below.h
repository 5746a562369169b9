#pragma once
// Opening a name below an open folder, as openat does on POSIX: the folder's own path plays no
// part, so a folder renamed or replaced above it changes nothing, and paths have no length
// limit.
#include <windows.h>

#include <expected>
#include <string_view>

#include "platform/windows/owned_handle.h"

namespace kestrova::platform::windows {

// Opens `name` (one element, or several separated by backslashes) below `folder` with the
// NtCreateFile `disposition` (FILE_OPEN, FILE_CREATE, ...) and create `options`
// (FILE_OPEN_REPARSE_POINT to open a link itself, FILE_DIRECTORY_FILE, ...). Fails with the
// Win32 error code.
std::expected<OwnedHandle, DWORD> OpenBelow(HANDLE folder, std::wstring_view name,
                                            ACCESS_MASK access, ULONG share, ULONG disposition,
                                            ULONG options);

// Renames the open `file` to `name` below `folder`, over what is there when `replace`.
// Fails with the Win32 error code.
DWORD RenameInto(HANDLE file, HANDLE folder, std::wstring_view name, bool replace);

// Marks the open `file` for removal (its name goes when its last handle is closed).
DWORD MarkForRemoval(HANDLE file);

// Every share mode: our own open files never keep others from reading, writing, renaming or
// removing them.
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace kestrova::platform::windows
