/*
 * Sends a folder to the recorder while one is set, otherwise to QDesktopServices as a local file
 * URL.
 */
#include "gui/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrova::gui {
namespace {

// A function-local static is built on first use, so initialisation order between source files does
// not matter.
DesktopOpenerRecorder& recorderSlot() {
  static DesktopOpenerRecorder recorder;
  return recorder;
}

}  // namespace

void SetDesktopOpenerRecorder(DesktopOpenerRecorder recorder) {
  recorderSlot() = std::move(recorder);
}

bool openFolderWithDesktop(const QString& path) {
  if (const DesktopOpenerRecorder& recorder = recorderSlot()) return recorder(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace kestrova::gui
