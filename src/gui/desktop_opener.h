#pragma once
// Hands folders to the desktop's opener (its file manager), in one place so that tests record
// what would have been opened instead of starting a program.

#include <QString>
#include <functional>

namespace kestrova::gui {

// Opens the local folder `path` without waiting; false when the desktop could not start its
// opener.
bool openFolderWithDesktop(const QString& path);

// While set, every request goes to `recorder`, whose result is the outcome (tests).
using DesktopOpenerRecorder = std::function<bool(const QString& path)>;
void SetDesktopOpenerRecorder(DesktopOpenerRecorder recorder);

}  // namespace kestrova::gui
