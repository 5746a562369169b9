#pragma once
// The versions of one project and the files of one version: browsing, restoring in the three
// ways (whole, only what differs, chosen files; snapshots_dialog_restore.cpp), cleanup and
// deletion. Every change is confirmed first; reading and writing files runs behind a progress
// dialog.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/dialog_context.h"
#include "gui/models/project_table_model.h"
#include "service/service_types.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QSortFilterProxyModel;
class QPushButton;
class QTableView;

namespace kestrova::gui {

class snapshotFileListModel;
class snapshotListModel;

class SnapshotsDialog : public QDialog {
  Q_OBJECT

 public:
  SnapshotsDialog(QWidget* owner, const DialogContext& context, projectRow project,
                  std::vector<SnapshotSummaryView> versions);

  // "<ID> · <time> · <reason>" of a listed version; the ID alone when it is not listed.
  QString snapshotTitle(const std::string& id) const;
  void showVersions();
  void showFiles(const std::string& id);
  // A blank destination means the project's own folder.
  void restoreSnapshot(const QString& destination);
  void restoreChangedFiles(const QString& destination);
  // Restores the selected files; every file the filter shows with restoreShown.
  void restoreSelected(const QString& destination);
  void restoreShown();
  // Asks for a folder, then restores the chosen files there.
  void restoreSelectedElsewhere();
  void cleanupSnapshots();
  void deleteSnapshot();
  // Why the file of `row` (of the file list as filtered) is backed up, as its folder and the
  // project's rules are now (snapshots_dialog_explain.cpp).
  void explainFile(int row);
  // The file history view over this project, showing `path`'s history when it is not empty.
  void openFileHistory(const std::string& path);
  // Compares the current version with the project folder now, or the two selected versions
  // (older to newer), and shows the files that differ (snapshots_dialog_compare.cpp).
  void compareWithFolder();
  void compareSelected();

 private:
  QWidget* buildVersionPanel();
  QWidget* buildFilePanel();
  // The file list's context menu.
  void buildFileMenu();
  QHBoxLayout* buildVersionTools();
  void showComparison(const QString& sides, const CompareRequest& request);
  const SnapshotSummaryView* currentVersion() const;
  // The version the restore buttons act on; warns with `title` when none is chosen.
  const SnapshotSummaryView* requireVersion(const QString& title);
  void warnNoVersion(const QString& title);
  void restoreTo(void (SnapshotsDialog::*restore)(const QString&), const QString& title);
  // Reads the list again off the UI thread, then shows it (unless `show` is false) and runs
  // `then`.
  void reloadVersions(bool show = true, std::function<void()> then = {});
  // The plan of a restore of this project, found behind a progress dialog; none (the error
  // shown) when it fails.
  std::optional<RestorePlan> planRestore(const QString& busyText, RestoreRequest request);
  // Carries the plan out, keeping unsaved work in the project folder first as a version.
  std::optional<RestoreOutcome> applyRestore(const RestorePlan& plan);
  // The label, and the buttons that act on a selection enabled only with one.
  void updateSelectionLabel();
  std::vector<std::string> pathsOfRows(std::vector<int> rows) const;
  std::vector<std::string> chosenPaths() const;
  std::vector<std::string> shownPaths() const;
  // `which` says which files they are ("选中的", "全部显示的") in the question.
  void restoreFiles(const std::vector<std::string>& paths, const QString& which,
                    const QString& destination);

  DialogContext context;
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
  QCheckBox* uncommittedOnly = nullptr;
  QLabel* selectionLabel = nullptr;
  std::vector<QPushButton*> selectionButtons;  // act on the selected files
  QLabel* snapshotLabel = nullptr;
  QMenu* fileMenu = nullptr;
};

}  // namespace kestrova::gui
