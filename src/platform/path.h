#pragma once
// Lexical path operations on native paths. Paths are held with "/" as the separator on every
// system; on Windows a backslash is read as one too, a path is absolute with a drive ("C:/") or
// a server ("//host/share"), and letter case does not tell two paths apart. Nothing here
// touches the disk.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::path {

// Joins the non-empty elements with "/" and cleans the result.
std::string Join(std::string_view a, std::string_view b);
template <typename... Rest>
std::string Join(std::string_view a, std::string_view b, std::string_view c, Rest... rest) {
  return Join(Join(a, b), c, rest...);
}

// Shortest equivalent path: repeated separators folded, "." dropped, ".." resolved where it
// can be, no trailing separator; the empty path cleans to ".".
std::string Clean(std::string_view p);

// Last element ("." for empty; "/" for the root).
std::string Base(std::string_view p);
// All but the last element, cleaned.
std::string Dir(std::string_view p);
// From the last "." of the last element, or "".
std::string_view Ext(std::string_view p);
bool IsAbs(std::string_view p);
// Whether `p` has a root of any kind: absolute, or on Windows "/x" (the current drive's root)
// and "C:x" (drive C's current folder). A path stored relative to a folder must have none.
bool IsRooted(std::string_view p);

// `target` relative to `base` when it lies at or below it (lexically), else false.
bool RelativeBelow(std::string_view base, std::string_view target, std::string& rel);

// Both non-blank and the same after trimming and cleaning (letter case aside where the system
// ignores it).
bool Same(std::string_view a, std::string_view b);
// Each item trimmed and cleaned; blanks and repeats (as Same sees them) dropped, first order
// kept.
std::vector<std::string> UniqueCleaned(const std::vector<std::string>& paths);

// Turns a relative native path into the "/" form stored in manifests and back. Both are the
// identity, since paths are held with "/" everywhere (a backslash in a name given on Windows
// is a separator when the path is cleaned).
inline std::string ToSlash(std::string_view p) { return std::string(p); }
inline std::string FromSlash(std::string_view p) { return std::string(p); }

// `p` as the system writes paths for people: with backslashes on Windows.
std::string Shown(std::string_view p);

// The system's own rules, for the functions above.
namespace rules {
// "/", and on Windows "\\" too.
bool IsSeparator(char c);
// The path with the system's other separators turned into "/".
std::string WithSlashes(std::string_view p);
// How many leading characters are the root ("/", "C:/", "//host/share/"); 0 for a relative
// path. A root ends with "/" but for a path that is the bare root of a server share.
size_t RootLength(std::string_view p);
// Whether the path (separators already "/") is absolute: "/x" on POSIX; "C:/x" or
// "//host/share" on Windows, where "/x" and "C:x" depend on the current drive or folder.
bool IsAbsolute(std::string_view p);
// Whether the two elements or paths name the same thing on this system.
bool SameName(std::string_view a, std::string_view b);
}  // namespace rules

}  // namespace kestrova::path
