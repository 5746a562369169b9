#pragma once
// The per-user folders the system keeps its files in: settings, runtime state and logs, and
// the home folder that holds the default backup root.

#include <string>

#include "base/error.h"

namespace kestrova::platform {

// The user's home folder; an error when it cannot be determined.
Result<std::string> HomeDir();

// The base folder for the user's settings files (roaming settings on desktops that have them).
Result<std::string> UserConfigDir();

// The base folder for the user's machine-local runtime state and logs.
Result<std::string> UserStateDir();

}  // namespace kestrova::platform
