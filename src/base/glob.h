#pragma once
// Shell-style name patterns: "*" any run of characters and "?" one character, "[...]" one
// character of a class with a-z ranges and a leading "^" negating it. A backslash is an
// ordinary character, not an escape, and the wildcards take it like any other: on Linux it is
// part of a file name (relative paths are separated by "/", which the wildcards cross too).
// The whole name must match; a malformed pattern matches nothing. Literals compare byte for
// byte, so callers fold letter case first.

#include <string_view>

namespace kestrova {

bool GlobMatch(std::string_view pattern, std::string_view name);

}  // namespace kestrova
