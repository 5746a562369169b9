#pragma once
#include <string>
#include <vector>

namespace kestrova {

// Runs the process for the given arguments (without the program name); returns the exit status.
int RunEntry(const std::vector<std::string>& args);

}  // namespace kestrova
