#pragma once
// Our UTF-8 texts as Qt strings.

#include <QString>
#include <string_view>

#include "service/product.h"

namespace kestrova::gui {

inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The main window's title, also the caption of its message boxes and balloons.
inline QString mainWindowTitle() { return toQString(kMainWindowTitle); }

}  // namespace kestrova::gui
