/*
 * Applies Windows path rules to paths held with forward slashes: WithSlashes brings input to that
 * form, RootLength and IsAbsolute expect it, and Shown turns it back for display.
 */
#include <windows.h>

#include <algorithm>

#include "platform/path.h"
#include "platform/windows/wide_text.h"

namespace kestrova::path {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string Shown(std::string_view p) {
  std::string shown(p);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

namespace rules {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WithSlashes(std::string_view p) {
  std::string slashed(p);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return slashed;
}

size_t RootLength(std::string_view p) {
  if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':') {
    // "C:/a" has a root of 3, "C:a" one of 2, as it starts from the drive's current folder.
    return p.size() >= 3 && p[2] == '/' ? 3 : 2;
  }
  if (p.starts_with("//")) {
    // "//host/share/": the server and its share are the root.
    size_t end = p.find('/', 2);
    if (end == std::string_view::npos) return p.size();
    // In "//host/share/x" the slashes are at 6 and 12, so the root is 13 long.
    end = p.find('/', end + 1);
    return end == std::string_view::npos ? p.size() : end + 1;
  }
  return p.starts_with('/') ? 1 : 0;
}

// "/a" and "C:a" have a root yet are not absolute: they depend on the current drive or folder.
bool IsAbsolute(std::string_view p) {
  if (p.size() >= 3 && IsDriveLetter(p[0]) && p[1] == ':' && p[2] == '/') return true;
  return p.starts_with("//");
}

// The file system's own comparison: ordinal, letter case aside (as NTFS compares names).
bool SameName(std::string_view a, std::string_view b) {
  const std::wstring wa = platform::windows::Widen(a);
  const std::wstring wb = platform::windows::Widen(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace rules
}  // namespace kestrova::path
