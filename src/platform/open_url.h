#pragma once
// Opening a web page or a folder with the user's default handler.

#include <string>

#include "base/error.h"

namespace kestrova::platform {

// Starts the desktop's opener for `url` without waiting for it. The URL is handed over as one
// argument, never through a shell. Only a failure to start the opener is reported.
Status OpenURL(const std::string& url);

}  // namespace kestrova::platform
