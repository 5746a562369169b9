#pragma once
// The versions of one project and the files of one version: browsing, restoring in the three
// ways (whole, only what differs, chosen files), cleanup and deletion. Every change is
// confirmed first; reading and writing files runs behind a progress dialog.

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/project_table_model.h"
#include "service/service_types.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class snapshotFileListModel;
class snapshotListModel;
class uiMainWindow;

class SnapshotsDialog : public QDialog {
  Q_OBJECT

 public:
  SnapshotsDialog(uiMainWindow& window, Service& service, projectRow project,
                  std::vector<SnapshotSummaryView> versions);

  // "<ID> · <time> · <reason>" of a listed version; the ID alone when it is not listed.
  QString snapshotTitle(const std::string& id) const;
  void showVersions();
  void showFiles(const std::string& id);
  // A blank destination means the project's own folder.
  void restoreSnapshot(const QString& destination);
  void restoreChangedFiles(const QString& destination);
  void restoreSelected(const QString& destination);
  void cleanupSnapshots();
  void deleteSnapshot();

 private:
  QWidget* buildVersionPanel();
  QWidget* buildFilePanel();
  const SnapshotSummaryView* currentVersion() const;
  // The version the restore buttons act on; warns with `title` when none is chosen.
  const SnapshotSummaryView* requireVersion(const QString& title);
  void restoreTo(void (SnapshotsDialog::*restore)(const QString&), const QString& title);
  // Reads the version list again; `show` turns to it.
  bool reloadVersions(bool show = true);
  // The plan of a restore of this project, found behind a progress dialog; none (the error
  // shown) when it fails.
  std::optional<RestorePlan> planRestore(const QString& busyText, RestoreRequest request);
  // Carries the plan out, keeping unsaved work in the project folder first as a version.
  std::optional<RestoreOutcome> applyRestore(const RestorePlan& plan);
  void updateSelectionLabel();
  std::vector<std::string> chosenPaths() const;

  uiMainWindow& window;
  Service& service;
  const projectRow project;
  std::string currentSnapshotID;

  snapshotListModel* versionModel = nullptr;
  snapshotFileListModel* fileModel = nullptr;
  QSortFilterProxyModel* fileFilter = nullptr;
  QWidget* versionPanel = nullptr;
  QWidget* filePanel = nullptr;
  QTableView* versionTable = nullptr;
  QTableView* fileTable = nullptr;
  QLineEdit* filterEdit = nullptr;
  QLabel* selectionLabel = nullptr;
  QLabel* snapshotLabel = nullptr;
};

}  // namespace kestrova::gui
