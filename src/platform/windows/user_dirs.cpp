#include "platform/user_dirs.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <fmt/format.h>

#include <cstdlib>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

// "C:\..." or "C:/...", or a network path "\\server\share".
bool IsAbsolute(std::wstring_view path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  return drive || path.starts_with(L"\\\\");
}

// The folder in `variable` when it holds an absolute path (so that a test or the user can
// move it), else the shell's known folder `id`.
Result<std::string> UserFolder(const wchar_t* variable, const KNOWNFOLDERID& id,
                               std::string_view what) {
  if (const wchar_t* value = _wgetenv(variable); value != nullptr && IsAbsolute(value)) {
    return windows::Narrow(value);
  }
  PWSTR found = nullptr;
  const HRESULT rc = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found);
  std::string text = SUCCEEDED(rc) ? windows::Narrow(found) : std::string();
  CoTaskMemFree(found);
  if (text.empty()) {
    return Fail(fmt::format("the {} folder is unknown (0x{:08X})", what,
                            static_cast<unsigned long>(rc)));
  }
  return text;
}

}  // namespace

Result<std::string> HomeDir() { return UserFolder(L"USERPROFILE", FOLDERID_Profile, "home"); }

Result<std::string> UserConfigDir() {
  return UserFolder(L"APPDATA", FOLDERID_RoamingAppData, "application data");
}

Result<std::string> UserStateDir() {
  return UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData, "local application data");
}

}  // namespace kestrova::platform
