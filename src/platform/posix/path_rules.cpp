#include "platform/path.h"

namespace kestrova::path {

std::string Shown(std::string_view p) { return std::string(p); }

namespace rules {

bool IsSeparator(char c) { return c == '/'; }

// A backslash is an ordinary character of a POSIX file name.
std::string WithSlashes(std::string_view p) { return std::string(p); }

size_t RootLength(std::string_view p) { return p.starts_with('/') ? 1 : 0; }

bool IsAbsolute(std::string_view p) { return p.starts_with('/'); }

bool SameName(std::string_view a, std::string_view b) { return a == b; }

}  // namespace rules
}  // namespace kestrova::path
