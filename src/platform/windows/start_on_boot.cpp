/*
 * Keeps one string value under the current user's Run key, which Windows runs at sign-in, and
 * reports whether it is there. CommandOf builds the text both for writing and for checking, so the
 * two agree only while ExecutablePath gives the same path: an entry written by a copy in another
 * folder reads as not enabled. Registry failures name the entry by kEntryPath.
 */
#include "platform/start_on_boot.h"

#include <windows.h>

#include <fmt/format.h>

#include "platform/executable.h"
#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"ZerrinAutoBackup";
// kRunKey and kValueName joined, in narrow text for messages and callers; the three must change
// together.
constexpr char kEntryPath[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\ZerrinAutoBackup";

// The entry's command: the executable in double quotes, then "tray".
std::string CommandOf(std::string_view executable) {
  // The quotes keep a path with spaces in one piece: C:\My Apps\k.exe gives "C:\My Apps\k.exe"
  // tray.
  return fmt::format("\"{}\" tray", executable);
}

// Closes the key on every way out of a function. Not copyable, since two owners would close the
// same key twice.
class OpenKey {
 public:
  explicit OpenKey(HKEY key) : key_(key) {}
  ~OpenKey() { RegCloseKey(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// The value's text; none when the key or the value does not exist.
Result<std::optional<std::wstring>> ReadEntry() {
  HKEY raw = nullptr;
  LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &raw);
  if (rc == ERROR_FILE_NOT_FOUND) return std::optional<std::wstring>();
  if (rc != ERROR_SUCCESS) return Fail(windows::OsError(rc, "open", kEntryPath));
  const OpenKey key(raw);
  // The size is asked for first and the text read second; a value that grew in between starts the
  // loop again with its new size.
  for (;;) {
    DWORD type = 0;
    DWORD size = 0;
    rc = RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return std::optional<std::wstring>();
    if (rc != ERROR_SUCCESS) return Fail(windows::OsError(rc, "read", kEntryPath));
    if (type != REG_SZ) return Fail(std::string("not a string value: ") + kEntryPath);
    // The registry counts bytes, the string counts characters: 20 bytes give 10 + 1 = 11. The
    // extra one also covers an odd size, which the division rounds down.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key.get(), kValueName, nullptr, &type,
                          reinterpret_cast<BYTE*>(text.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;  // grown meanwhile
    if (rc != ERROR_SUCCESS) return Fail(windows::OsError(rc, "read", kEntryPath));
    // Checked again because the value may have been replaced between the two calls.
    if (type != REG_SZ) return Fail(std::string("not a string value: ") + kEntryPath);
    text.resize(got / sizeof(wchar_t));
    // The stored text may or may not carry its terminating NUL.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return std::optional<std::wstring>(std::move(text));
  }
}

}  // namespace

Result<std::string> StartOnBootEntryPath() { return std::string(kEntryPath); }

Result<bool> IsStartOnBootEnabled() {
  TRY_ASSIGN(const std::optional<std::wstring> entry, ReadEntry());
  if (!entry) return false;
  TRY_ASSIGN(const std::string executable, ExecutablePath());
  // An exact comparison: a path differing only in letter case counts as not enabled.
  return windows::Narrow(*entry) == CommandOf(executable);
}

Status SetStartOnBoot(bool enabled) {
  HKEY raw = nullptr;
  // Opens the key, or creates it where it does not exist yet.
  const LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0,
                                         KEY_SET_VALUE, nullptr, &raw, nullptr);
  if (opened != ERROR_SUCCESS) return Fail(windows::OsError(opened, "open", kEntryPath));
  const OpenKey key(raw);
  if (!enabled) {
    const LSTATUS rc = RegDeleteValueW(key.get(), kValueName);
    // An entry already gone is what was asked for, so disabling twice succeeds.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
      return Fail(windows::OsError(rc, "delete", kEntryPath));
    }
    return Ok();
  }
  TRY_ASSIGN(const std::string executable, ExecutablePath());
  const std::wstring command = windows::Widen(CommandOf(executable));
  // The length is in bytes and includes the terminating NUL: 10 characters are stored as 11 * 2 =
  // 22 bytes.
  const LSTATUS rc = RegSetValueExW(key.get(), kValueName, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(command.c_str()),
                                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) return Fail(windows::OsError(rc, "write", kEntryPath));
  return Ok();
}

}  // namespace kestrova::platform
