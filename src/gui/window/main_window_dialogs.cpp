// The settings, snapshots and snapshot-cleanup dialogs as the main window opens them, and
// the pause of the watch while backup folders move.
#include <algorithm>

#include "gui/window/main_window.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/dialogs/snapshot_cleanup.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/watch/watch_task.h"
#include "service/service.h"

namespace kestrova::gui {

void uiMainWindow::showSettingsDialog() {
  if (settings == SettingsView{}) {
    auto loaded = service.LoadSettings();
    if (!loaded) {
      showError(loaded.error());
      return;
    }
    settings = *loaded;
  }
  SettingsDialog dialog(*this, service, settings);
  dialog.exec();
}

void uiMainWindow::showSnapshotsDialog() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showError(Error("请先选择一个项目"));
    return;
  }
  const projectRow project = *row;
  auto versions = service.ListSnapshots(project.Name);
  if (!versions) {
    showError(versions.error());
    return;
  }
  SnapshotsDialog dialog(*this, service, project, std::move(*versions));
  dialog.exec();
}

void uiMainWindow::showCleanupDialog(const std::string& projectName) {
  auto versions = service.ListSnapshots(projectName);
  if (!versions) {
    showError(versions.error());
    return;
  }
  const std::optional<CleanupOutcome> outcome = runSnapshotCleanup(
      *this, service, this, projectName, static_cast<int>(versions->size()));
  if (!outcome) return;
  refreshProjects();
  reportSnapshotCleanup(*this, this, projectName, *outcome);
}

WatchTask* uiMainWindow::holdWatchForMove() {
  WatchTask* stopped;
  {
    const std::lock_guard lock(mu);
    if (!watching) return nullptr;
    stopped = std::exchange(watchCancel, nullptr);
    watching = false;
    restartPending = false;
  }
  if (stopped == nullptr) return nullptr;
  stopped->Cancel();
  waitForWatchStop({});
  setWatchButtonState(false);
  return stopped;
}

void uiMainWindow::resumeHeldWatch(WatchTask* stopped) {
  if (stopped == nullptr) return;
  // The stopped task's end may still be on its way to the UI thread; it then starts the
  // watch again itself, with the configuration of that moment.
  const bool endPending =
      std::any_of(watchTasks.begin(), watchTasks.end(),
                  [stopped](const auto& task) { return task.get() == stopped; });
  if (endPending) {
    const std::lock_guard lock(mu);
    restartPending = true;
    return;
  }
  startWatch(false, false);
}

}  // namespace kestrova::gui
