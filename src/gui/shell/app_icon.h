#pragma once
// The application logo, built into the executable; the same icon serves the window, the tray
// and every dialog.

#include <QIcon>

#include "base/error.h"

namespace kestrova::gui {

Result<QIcon> LoadAppIcon();

}  // namespace kestrova::gui
