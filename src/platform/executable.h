#pragma once
// The running program's own file.

#include <string>

#include "base/error.h"

namespace kestrova::platform {

// The full path of the running executable.
Result<std::string> ExecutablePath();

}  // namespace kestrova::platform
