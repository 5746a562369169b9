#pragma once
// The entries of an open folder, read through its handle.
#include <windows.h>

#include <functional>
#include <string_view>

namespace kestrova::platform::windows {

// Hands each entry of the folder open as `folder` (with FILE_LIST_DIRECTORY) to `visit`: its
// name, attributes and reparse tag (0 unless a reparse point). "." and ".." are left out.
// Returns ERROR_SUCCESS or the Win32 error that stopped the listing.
DWORD ListFolder(HANDLE folder,
                 const std::function<void(std::wstring_view name, DWORD attributes, DWORD tag)>& visit);

}  // namespace kestrova::platform::windows
