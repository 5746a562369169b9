#pragma once
// Lexical path operations on native paths ("/" separated on this platform). Nothing here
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

// `target` relative to `base` when it lies at or below it (lexically), else false.
bool RelativeBelow(std::string_view base, std::string_view target, std::string& rel);

// Both non-blank and the same after trimming and cleaning. Letter case counts: on this
// platform another case is another folder.
bool Same(std::string_view a, std::string_view b);
// Each item trimmed and cleaned; blanks and repeats (as Same sees them) dropped, first order
// kept.
std::vector<std::string> UniqueCleaned(const std::vector<std::string>& paths);

// Turns a relative native path into the "/" form stored in manifests and back. On this
// platform both are the identity, since a backslash is an ordinary file-name character.
inline std::string ToSlash(std::string_view p) { return std::string(p); }
inline std::string FromSlash(std::string_view p) { return std::string(p); }

}  // namespace kestrova::path
