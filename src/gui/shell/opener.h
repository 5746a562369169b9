#pragma once
// Opening folders and web pages with the desktop's handlers, in one place so that tests record
// what would be opened instead of starting a file manager or a browser.

#include <QString>
#include <functional>

#include "base/error.h"

namespace kestrova::gui {

class Opener {
 public:
  // Gets the folder path or the web address; its result is whether the desktop took it.
  using Recorder = std::function<bool(const QString& target)>;

  // Hands `url` to the desktop without waiting; fails when it is blank or no handler takes it.
  static Status OpenURL(const QString& url);
  // Opens the local folder `path` in the file manager without waiting; false when the desktop
  // could not start its opener.
  static bool OpenFolder(const QString& path);

  // While set, every folder and address goes to `recorder` and nothing is opened (tests).
  static void SetRecorder(Recorder recorder);
};

}  // namespace kestrova::gui
