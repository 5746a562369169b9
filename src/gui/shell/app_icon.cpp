#include "gui/shell/app_icon.h"

#include <QPixmap>

// Resources of a static library are registered only when asked for, from outside any
// namespace.
static void registerResources() { Q_INIT_RESOURCE(kestrova); }

namespace kestrova::gui {

Result<QIcon> LoadAppIcon() {
  registerResources();
  const QPixmap logo(QStringLiteral(":/kestrova/logo.png"));
  if (logo.isNull()) return Fail("load application icon: the built-in logo cannot be decoded");
  return QIcon(logo);
}

}  // namespace kestrova::gui
