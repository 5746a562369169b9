#include "platform/console.h"

#include <unistd.h>

namespace kestrova::platform {

// A terminal's program writes to it already, and one started from the desktop has none.
bool FreeConsoleWindow() { return true; }
void HideConsoleWindow() {}
bool AttachConsole() { return true; }

bool IsTerminal(std::FILE* stream) {
  const int fd = ::fileno(stream);
  return fd >= 0 && ::isatty(fd) == 1;
}

}  // namespace kestrova::platform
