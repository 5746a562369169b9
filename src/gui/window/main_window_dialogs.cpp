// The settings, snapshots and file history dialogs as the main window opens them: what they show is read
// off the UI thread first, and they get the window's dialog context.
#include "gui/dialogs/file_history_dialog.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/window/main_window.h"
#include "service/service.h"

namespace kestrova::gui {

void uiMainWindow::showSettingsDialog() {
  const auto open = [this] {
    SettingsDialog dialog(this, Context(), settings);
    dialog.exec();
  };
  // Settings equal to a default-constructed view count as not loaded yet and are read through a
  // job first; otherwise the dialog opens at once with the held copy.
  if (!(settings == SettingsView{})) {
    open();
    return;
  }
  jobs.Run<Result<SettingsView>>(
      this, [&service = service](const OperationControl&) { return service.LoadSettings(); },
      [this, open](Result<SettingsView> loaded) {
        if (!loaded) {
          ShowError(loaded.error());
          return;
        }
        // Stored before open() runs, because the dialog is built from the member and not from the
        // loaded value.
        settings = *loaded;
        open();
      });
}

void uiMainWindow::showSnapshotsDialog() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(QStringLiteral("请先选择一个项目。"));
    return;
  }
  // The job takes the name and the completion takes the whole row by value: a refresh of the list
  // meanwhile may replace the model's rows, and the selection may have moved on to another
  // project.
  jobs.Run<Result<std::vector<SnapshotSummaryView>>>(
      this,
      [&service = service, name = row->Name](const OperationControl&) {
        return service.ListSnapshots(name);
      },
      [this, project = *row](Result<std::vector<SnapshotSummaryView>> versions) {
        if (!versions) {
          ShowError(versions.error());
          return;
        }
        SnapshotsDialog dialog(this, Context(), project, std::move(*versions));
        dialog.exec();
      });
}

// Opens directly from the selected row, with no job before it as in showSnapshotsDialog.
void uiMainWindow::showFileHistoryDialog() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(QStringLiteral("请先选择一个项目。"));
    return;
  }
  FileHistoryDialog dialog(this, Context(), *row);
  dialog.exec();
}

}  // namespace kestrova::gui
