#pragma once
// The command modes: everything but the desktop and the update modes.

#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova {

// Runs the command named by args[0] (not empty) with the rest as its flags; the token ends a
// long command early.
Status RunCommand(const std::vector<std::string>& args, std::stop_token token);

}  // namespace kestrova
