#pragma once
// Console handling of the process. Where a program started from a terminal already writes to
// it and one started from the desktop has none (POSIX), there is nothing to release or attach
// and each call reports success. On Windows a console program gets a console window of its
// own even when started from the desktop: the desktop modes release it, and the command line
// attaches to the console of the shell that started it.

#include <cstdio>

namespace kestrova::platform {

// Releases the process's console and hides its window; true when a console was released.
bool FreeConsoleWindow();
// Hides the console window, keeping the console.
void HideConsoleWindow();
// Makes the standard streams usable for the command line (joining the starting shell's
// console when they lead nowhere) with UTF-8 output; true when they are.
bool AttachConsole();

// Whether `stream` writes to a terminal, where a line may be redrawn in place; false for a
// pipe or a file.
bool IsTerminal(std::FILE* stream);

}  // namespace kestrova::platform
