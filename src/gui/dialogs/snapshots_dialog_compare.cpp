// Comparisons from the snapshots dialog: a version with the project folder now, two chosen
// versions with each other, and the file history view.
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "gui/dialogs/file_history_dialog.h"
#include "gui/dialogs/operation_result.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/dialogs/version_compare_dialog.h"
#include "gui/models/snapshot_list_model.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "service/service.h"

namespace kestrova::gui {

// The dialog lives on the stack and exec() blocks, so this returns only after the history view is
// closed.
void SnapshotsDialog::openFileHistory(const std::string& path) {
  FileHistoryDialog dialog(this, context, project, path);
  dialog.exec();
}

void SnapshotsDialog::compareWithFolder() {
  const SnapshotSummaryView* row = requireVersion(QStringLiteral("与当前比较"));
  if (row == nullptr) return;
  // To is left unset, which makes the project folder as it is now the second side, matching the
  // label.
  showComparison(QStringLiteral("版本 %1 → 当前目录").arg(toQString(row->ID)),
                 CompareRequest{.Project = project.Name, .From = row->ID});
}

void SnapshotsDialog::compareSelected() {
  QModelIndexList rows = versionTable->selectionModel()->selectedRows();
  // One selected row, or three, ends here with the hint, so the two index accesses below always
  // have a row to read.
  if (rows.size() != 2) {
    Prompts::Warning(this, QStringLiteral("比较所选版本"),
                     QStringLiteral("请按住 Ctrl 选择两个版本。"));
    return;
  }
  // The list is newest first: the lower row is the older version.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
  // With rows 2 and 5 selected the sort gives 5, 2, so From is row 5 and To is row 2. View rows
  // index the version model directly; no filter sits between them, unlike in the file list.
  const std::string older = versionModel->Row(rows[0].row())->ID;
  const std::string newer = versionModel->Row(rows[1].row())->ID;
  showComparison(QStringLiteral("版本 %1 → 版本 %2").arg(toQString(older), toQString(newer)),
                 CompareRequest{.Project = project.Name, .From = older, .To = newer});
}

void SnapshotsDialog::showComparison(const QString& sides, const CompareRequest& request) {
  // The lambda borrows request by reference. That holds because runForResult returns the result
  // itself, so the work is over before request goes out of scope.
  std::optional<Comparison> comparison = runForResult<Comparison>(
      this, context, QStringLiteral("正在比较…"), [&](const OperationControl& control) {
        return context.service.Compare(request, control);
      });
  if (!comparison) return;
  // The comparison is moved into the dialog, which owns it from here on; it must not be read again
  // in this method.
  VersionCompareDialog dialog(this, toQString(project.Name), sides, std::move(*comparison));
  dialog.exec();
}

}  // namespace kestrova::gui
