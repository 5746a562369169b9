#pragma once
// Console handling of the process. A program started from a terminal on this platform already
// writes to it and one started from the desktop has none, so there is nothing to release or
// attach: each call reports success.

namespace kestrova::platform {

inline bool FreeConsoleWindow() { return true; }
inline void HideConsoleWindow() {}
inline bool AttachConsole() { return true; }

}  // namespace kestrova::platform
