#pragma once
// The one string in which Windows hands a program its arguments.
#include <string>
#include <vector>

namespace kestrova::platform::windows {

// `argv` quoted so that the C runtime's parser (CommandLineToArgvW) gives each element back
// unchanged: spaces, tabs, quotes and the backslashes before them included.
std::wstring CommandLine(const std::vector<std::string>& argv);

}  // namespace kestrova::platform::windows
