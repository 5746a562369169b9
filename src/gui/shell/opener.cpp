/*
 * Sends folders and web addresses to the desktop, or to one process-wide recorder that replaces it
 * for as long as it holds a function.
 */
#include "gui/shell/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrova::gui {
namespace {

Opener::Recorder& recorderSlot() {
  static Opener::Recorder recorder;
  return recorder;
}

}  // namespace

void Opener::SetRecorder(Recorder recorder) { recorderSlot() = std::move(recorder); }

Status Opener::OpenURL(const QString& url) {
  const QString address = url.trimmed();
  if (address.isEmpty()) return Fail("open web page: no address");
  const Recorder& recorder = recorderSlot();
  const bool opened = recorder ? recorder(address) : QDesktopServices::openUrl(QUrl(address));
  if (!opened) return Fail("open web page: no program opens " + address.toStdString());
  return Ok();
}

bool Opener::OpenFolder(const QString& path) {
  if (const Recorder& recorder = recorderSlot()) return recorder(path);
  // fromLocalFile keeps characters such as # and % part of the folder name; parsed as a URL, they
  // would have a meaning of their own.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace kestrova::gui
