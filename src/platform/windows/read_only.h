#pragma once
// POSIX renames over and removes a file without write permission: the permission guards its
// content, the folder its name. Windows refuses both for a read-only file.
#include <windows.h>

#include <functional>

#include "platform/windows/owned_handle.h"

namespace kestrova::platform::windows {

// Runs `change` (a Win32 error code). When it is refused and the entry it concerns is
// read-only, clears that attribute on the entry `openEntry` opens (with FILE_READ_ATTRIBUTES
// and FILE_WRITE_ATTRIBUTES), runs it again, and puts the attribute back if it still fails.
DWORD WithoutReadOnly(const std::function<DWORD()>& change,
                      const std::function<OwnedHandle()>& openEntry);

}  // namespace kestrova::platform::windows
