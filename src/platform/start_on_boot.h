#pragma once
// Starting the program, hidden in the notification area, when the user logs on.

#include <string>

#include "base/error.h"

namespace kestrova::platform {

// Whether the entry exists and starts this very executable with the argument "tray"; an entry
// written by a copy at another path counts as off.
Result<bool> IsStartOnBootEnabled();
// Writes or removes the entry; removing an entry that does not exist succeeds.
Status SetStartOnBoot(bool enabled);

// Where the entry lives.
Result<std::string> StartOnBootEntryPath();

}  // namespace kestrova::platform
