#include "support/shared_library.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace kestrova::testing {

// kernel32.dll, which every Windows program has loaded.
std::string LoadedSharedLibrary() {
  wchar_t file[MAX_PATH];
  const DWORD length = GetModuleFileNameW(GetModuleHandleW(L"kernel32.dll"), file, MAX_PATH);
  return platform::windows::Narrow(std::wstring_view(file, length));
}

}  // namespace kestrova::testing
