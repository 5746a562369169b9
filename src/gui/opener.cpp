/*
 * Sends a web address either to the desktop's handler or, while a recorder is set, to that
 * recorder alone. An empty recorder restores real opening.
 */
#include "gui/opener.h"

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
  // Checked before the recorder, so a blank address fails in tests just as it does in use.
  if (address.isEmpty()) return Fail("open web page: no address");
  if (const Recorder& recorder = recorderSlot()) {
    recorder(address);
    return Ok();
  }
  if (!QDesktopServices::openUrl(QUrl(address))) {
    return Fail("open web page: no program opens " + address.toStdString());
  }
  return Ok();
}

}  // namespace kestrova::gui
