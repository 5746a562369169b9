#pragma once
// Argument vectors as the single command line that CreateProcessW takes.
#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova::platform::windows {

// One argument quoted so that the C runtime's parser (CommandLineToArgvW's rules) gives it
// back unchanged: backslashes are literal except before a double quote, where they and the
// quote are escaped.
std::wstring QuoteArgument(std::wstring_view argument);

// The command line of `argv`: the program name in double quotes (the runtime reads the first
// element without escapes, so it may not contain a quote), then each argument quoted.
Result<std::wstring> CommandLine(const std::vector<std::string>& argv);

// `path` with forward slashes turned into the backslashes that CreateProcessW needs.
std::wstring ProgramPath(std::string_view path);

}  // namespace kestrova::platform::windows
