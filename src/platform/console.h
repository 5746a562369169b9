#pragma once
// Console handling of the process. A program started from a terminal on this platform already
// writes to it and one started from the desktop has none, so there is nothing to release or
// attach: each call reports success.

#include <cstdio>

namespace kestrova::platform {

inline bool FreeConsoleWindow() { return true; }
inline void HideConsoleWindow() {}
inline bool AttachConsole() { return true; }

// Whether `stream` writes to a terminal, where a line may be redrawn in place; false for a
// pipe or a file.
bool IsTerminal(std::FILE* stream);

}  // namespace kestrova::platform
