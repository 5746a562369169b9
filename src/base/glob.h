#pragma once
// Shell-style name patterns: "*" any run of characters and "?" one character (neither crosses
// a backslash), "[...]" one character of a class with a-z ranges and a leading "^" negating it.
// A backslash is an ordinary character, not an escape. The whole name must match; a malformed
// pattern matches nothing. Literals compare byte for byte, so callers fold letter case first.

#include <string_view>

namespace kestrova {

bool GlobMatch(std::string_view pattern, std::string_view name);

}  // namespace kestrova
