/*
 * Converts between UTF-8 and UTF-16 by asking the system for the size first and then filling a
 * string of that size; SystemPath builds on this to prepare paths for file calls.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kestrova::platform::windows {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  // Flags of 0 let the system substitute invalid sequences instead of failing.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Widen(path);
  // Done before the prefixes are looked at, because after "\\?\" the system no longer converts
  // slashes itself.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.starts_with(L"\\\\?\\")) return wide;
  if (wide.starts_with(L"\\\\.\\")) return wide;  // a device or pipe (\\.\pipe\name)
  // Both leading backslashes are dropped: \\server\share becomes \\?\UNC\server\share.
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  // "C:a" and relative paths depend on a current folder, so they get no prefix.
  const bool driveAbsolute = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
  if (driveAbsolute) return L"\\\\?\\" + wide;
  return wide;
}

}  // namespace kestrova::platform::windows
