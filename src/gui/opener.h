#pragma once
// Opening web pages with the desktop's handler, in one place so that tests can record what
// would be opened instead of starting a browser.

#include <QString>
#include <functional>

#include "base/error.h"

namespace kestrova::gui {

class Opener {
 public:
  using Recorder = std::function<void(const QString& url)>;

  // Hands `url` to the desktop without waiting; fails when it is blank or no handler takes it.
  static Status OpenURL(const QString& url);

  // While set, every address goes to `recorder` and nothing is opened (tests).
  static void SetRecorder(Recorder recorder);
};

}  // namespace kestrova::gui
