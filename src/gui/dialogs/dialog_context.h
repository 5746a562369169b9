#pragma once
// What every dialog is given, in place of the main window: the service, the jobs that run its
// work off the UI thread, the watch it may hold while backup folders move, and where it
// reports. A new dialog is a QDialog subclass in this folder taking (owner, DialogContext&,
// its data); its service calls run as jobs (behind `OperationDialog` when they can take long),
// and what the window must show goes through `WindowNotices`.

#include <string_view>

#include "base/error.h"
#include "service/service_types.h"

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class Jobs;
class WatchController;

// What a dialog tells the window (implemented by the main window, by fakes in tests).
class WindowNotices {
 public:
  virtual ~WindowNotices() = default;
  // Shows an error (message box or tray balloon) and logs it.
  virtual void ShowError(const Error& error) = 0;
  // A line of the user log.
  virtual void AppendLog(std::string_view text) = 0;
  // Projects or their versions changed: the project list is read again.
  virtual void ProjectsChanged() = 0;
  // The settings were saved as `view`.
  virtual void SettingsSaved(const SettingsView& view) = 0;
};

struct DialogContext {
  Service& service;
  Jobs& jobs;
  WatchController& watch;
  WindowNotices& notices;
};

}  // namespace kestrova::gui
