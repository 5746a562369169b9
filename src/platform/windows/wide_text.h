#pragma once
// UTF-8, as the rest of the program speaks it, to and from the UTF-16 of the wide-character
// system calls; and paths in the form those calls take.
#include <string>
#include <string_view>

namespace kestrova::platform::windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// `path` for a wide-character file call: separators turned into backslashes, and an absolute
// path given the "\\?\" prefix (UNC paths "\\?\UNC\"), so that its length is not limited to
// MAX_PATH and no element is reinterpreted. Device and pipe names ("\\.\pipe\name") stay as
// they are.
std::wstring SystemPath(std::string_view path);

}  // namespace kestrova::platform::windows
