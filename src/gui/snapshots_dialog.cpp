/*
 * Shows a project's versions and one version's files in two panels, and restores, deletes or
 * cleans up from there. A restore runs through planRestore, a confirmation worded from the plan,
 * and applyRestore; an empty optional from either means the error has been shown and the caller
 * just returns. The version panel works on its table's current row, the file panel on
 * currentSnapshotID, which showFiles sets. Row pointers come from versionModel, and reloadVersions
 * replaces its contents, so take none across a call that can reload.
 */
#include "gui/snapshots_dialog.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "gui/dialog_widgets.h"
#include "gui/main_window.h"
#include "gui/operation_dialog.h"
#include "gui/folder_picker.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "gui/snapshot_cleanup.h"
#include "gui/snapshot_file_list_model.h"
#include "gui/snapshot_list_model.h"
#include "service/folder_ops.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

const QString kChooseVersion = QStringLiteral("请先选择一个版本。");
const QString kChooseTarget = QStringLiteral("选择恢复目标目录");
const QString kRestoreDone = QStringLiteral("恢复完成。");
// Restores into the project folder delete only files the rules select.
const QString kExcludedKept = QStringLiteral("\n\n不在备份规则内的文件（被排除的目录和文件）不会被改动或删除。");

// Said before an in-place restore that first keeps the current files as a version.
const QString kBeforeRestore = QStringLiteral(
    "\n\n当前文件与最新版本不同：恢复前会先把它们保存为一个新版本（触发原因 before-restore），"
    "需要时可从该版本恢复回来。");

// Spaces alone count as blank, so the restores treat such a destination like an empty one when
// they choose titles, target text and notes.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

SnapshotsDialog::SnapshotsDialog(uiMainWindow& window, Service& service, projectRow project,
                                 std::vector<SnapshotSummaryView> versions)
    : QDialog(&window), window(window), service(service), project(std::move(project)) {
  setWindowTitle(QStringLiteral("版本与文件"));
  setMinimumSize(840, 560);
  versionModel = new snapshotListModel(this);
  versionModel->Set(std::move(versions));
  fileModel = new snapshotFileListModel(this);
  fileFilter = new QSortFilterProxyModel(this);
  fileFilter->setSourceModel(fileModel);
  // Column 0 is the one compared with the filter text; a match in another column does not keep a
  // row.
  fileFilter->setFilterKeyColumn(0);
  fileFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(14, 14, 14, 14);
  box->setSpacing(10);
  // The builders bind their tables to the models made above, so the models must exist by now. Both
  // panels sit in the same layout, and hiding one gives its space to the other.
  versionPanel = buildVersionPanel();
  filePanel = buildFilePanel();
  box->addWidget(versionPanel, 1);
  box->addWidget(filePanel, 1);
  filePanel->hide();
}

QWidget* SnapshotsDialog::buildVersionPanel() {
  auto* panel = new QWidget;
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(10);
  box->addWidget(makeHeading(QStringLiteral("版本列表")));
  versionTable = makeTable(versionModel, snapshotListModel::kColumnWidths,
                           snapshotListModel::kColumnCount);
  // One version at a time, since the buttons below act on the table's current row and could not
  // express a larger selection.
  versionTable->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(versionTable, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (const SnapshotSummaryView* row = versionModel->Row(index.row())) showFiles(row->ID);
  });
  box->addWidget(versionTable, 1);

  QHBoxLayout* buttons = makeButtonRow(9);
  // Captures the local button row by reference, which is fine because the helper is used only
  // while the panel is built. The action itself is copied into the connection, with the dialog as
  // context, so it ends with the dialog.
  const auto add = [&](const char* text, auto action, int minWidth = 0, int minHeight = 0) {
    QPushButton* button = makeButton(QString::fromUtf8(text), minWidth, minHeight);
    connect(button, &QPushButton::clicked, this, action);
    buttons->addWidget(button);
  };
  add("🧹 清理", [this] { cleanupSnapshots(); });
  buttons->addStretch(1);
  add("📂 查看文件", [this] {
    if (const SnapshotSummaryView* row = requireVersion(QStringLiteral("版本列表"))) showFiles(row->ID);
  });
  add("🧩 恢复变更文件", [this] { restoreChangedFiles({}); });
  add("🧩 整体恢复", [this] { restoreSnapshot({}); });
  add("📁 变更恢复到...", [this] {
    restoreTo(&SnapshotsDialog::restoreChangedFiles, QStringLiteral("恢复变更文件到"));
  });
  add("📁 恢复到...", [this] { restoreTo(&SnapshotsDialog::restoreSnapshot, QStringLiteral("恢复到")); });
  add("🗑 删除版本", [this] { deleteSnapshot(); }, 108, 34);
  add("关闭", [this] { reject(); });
  box->addLayout(buttons);
  return panel;
}

QWidget* SnapshotsDialog::buildFilePanel() {
  auto* panel = new QWidget;
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 0, 8, 0);
  header->setSpacing(8);
  auto* titles = new QVBoxLayout;
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(2);
  titles->addWidget(makeHeading(QStringLiteral("文件列表")));
  snapshotLabel = makeHint(QStringLiteral("当前版本：-"));
  snapshotLabel->setWordWrap(false);  // one line, however long the reason
  titles->addWidget(snapshotLabel);
  header->addLayout(titles);
  header->addStretch(1);
  QPushButton* back = makeButton(QStringLiteral("↩ 返回版本列表"), 152, 34);
  // Going back leaves currentSnapshotID and the file list as they are; the next showFiles replaces
  // both.
  connect(back, &QPushButton::clicked, this, &SnapshotsDialog::showVersions);
  header->addWidget(back);
  box->addLayout(header);

  box->addWidget(new QLabel(QStringLiteral("按住 Ctrl 或 Shift 可多选文件，双击条目不执行恢复。")));
  filterEdit = new QLineEdit;
  filterEdit->setPlaceholderText(QStringLiteral("输入路径的一部分筛选文件"));
  filterEdit->setClearButtonEnabled(true);
  // The text is matched literally, so "a.b" does not find "axb", and case is ignored. A row that
  // is filtered out also leaves the selection, hence the new count.
  connect(filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    fileFilter->setFilterFixedString(text);
    updateSelectionLabel();
  });
  box->addWidget(filterEdit);

  fileTable = makeTable(fileFilter, snapshotFileListModel::kColumnWidths,
                        snapshotFileListModel::kColumnCount);
  fileTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The selection model is created when the table gets its model, so this must come after
  // makeTable. Giving the table another model later would create a new one and leave this
  // connection on the old.
  connect(fileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SnapshotsDialog::updateSelectionLabel);
  box->addWidget(fileTable, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 0, 8, 0);
  bottom->setSpacing(8);
  selectionLabel = makeHint(QStringLiteral("已选择 0 个文件"));
  bottom->addWidget(selectionLabel);
  bottom->addStretch(1);
  QPushButton* inPlace = makeButton(QStringLiteral("♻ 恢复到原路径"), 148, 34);
  connect(inPlace, &QPushButton::clicked, this, [this] { restoreSelected({}); });
  QPushButton* elsewhere = makeButton(QStringLiteral("📁 恢复到..."), 128, 34);
  connect(elsewhere, &QPushButton::clicked, this, [this] {
    // Checked before the chooser opens, so that nobody picks a folder for nothing; restoreSelected
    // checks again because it can be called directly.
    if (currentSnapshotID.empty()) {
      Prompts::Warning(this, QStringLiteral("恢复文件"), kChooseVersion);
      return;
    }
    const QString folder = pickFolder(this, kChooseTarget).path;
    // An empty path must stop here: restoreSelected would take it as the project's own folder and
    // offer to overwrite files there.
    if (!folder.isEmpty()) restoreSelected(folder);
  });
  QPushButton* close = makeButton(QStringLiteral("✖ 关闭"), 96, 34);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(inPlace);
  bottom->addWidget(elsewhere);
  bottom->addWidget(close);
  box->addLayout(bottom);
  return panel;
}

QString SnapshotsDialog::snapshotTitle(const std::string& id) const {
  for (int row = 0; row < versionModel->RowCount(); ++row) {
    const SnapshotSummaryView* item = versionModel->Row(row);
    if (item->ID == id) {
      return toQString(item->ID) + QStringLiteral(" · ") + toQString(item->CreatedAt) +
             QStringLiteral(" · ") + toQString(item->Reason);
    }
  }
  return toQString(id);
}

void SnapshotsDialog::showVersions() {
  filePanel->hide();
  versionPanel->show();
  versionTable->setFocus();
}

// The file list is collected in a local and handed over only after a successful read. A failure
// therefore leaves the visible panel, currentSnapshotID and the old list untouched.
void SnapshotsDialog::showFiles(const std::string& id) {
  std::vector<snapshotFileRow> rows;
  const Status loaded = OperationDialog::Run(this, QStringLiteral("正在读取版本文件…"),
                                             [&](const OperationControl&) -> Status {
    TRY_ASSIGN(const Snapshot snapshot, service.LoadSnapshot(project.Name, id));
    rows.reserve(snapshot.Files.size());
    for (const SnapshotFile& file : snapshot.Files) rows.push_back(snapshotFileRow::FromFile(file));
    return Ok();
  });
  if (!loaded) {
    window.showError(loaded.error());
    return;
  }
  currentSnapshotID = id;
  // Clearing the text resets the filter through textChanged; otherwise a filter typed for the
  // previous version would hide files of this one.
  filterEdit->clear();
  fileModel->Set(std::move(rows));
  // The current index has to go as well as the selection: chosenPaths falls back to the current
  // row, so a leftover one would restore a single file where all listed files are meant.
  fileTable->setCurrentIndex({});
  fileTable->clearSelection();
  updateSelectionLabel();
  snapshotLabel->setText(QStringLiteral("当前版本：") + snapshotTitle(id));
  versionPanel->hide();
  filePanel->show();
  fileTable->setFocus();
}

const SnapshotSummaryView* SnapshotsDialog::currentVersion() const {
  // Without a current row the index is invalid and its row is -1, so callers check the result for
  // null.
  return versionModel->Row(versionTable->currentIndex().row());
}

const SnapshotSummaryView* SnapshotsDialog::requireVersion(const QString& title) {
  const SnapshotSummaryView* row = currentVersion();
  if (row == nullptr) Prompts::Warning(this, title, kChooseVersion);
  return row;
}

// The target is a member function, so both restores to another folder share these steps. The
// version is asked for first, before the chooser, and the restore then looks it up again itself.
void SnapshotsDialog::restoreTo(void (SnapshotsDialog::*restore)(const QString&),
                                const QString& title) {
  if (requireVersion(title) == nullptr) return;
  const QString folder = pickFolder(this, kChooseTarget).path;
  // A cancelled choice ends here, since an empty destination would turn "restore elsewhere" into a
  // restore over the project.
  if (!folder.isEmpty()) (this->*restore)(folder);
}

// Nothing is written before the question is answered Yes: the plan supplies the counts shown, and
// the same plan is then applied. After applyRestore the row pointer may be stale, so the log line
// and the final message use other values.
void SnapshotsDialog::restoreSnapshot(const QString& destination) {
  const SnapshotSummaryView* row = requireVersion(QStringLiteral("整体恢复"));
  if (row == nullptr) return;
  // Only the project's own folder loses what the snapshot lacks; another folder keeps it.
  const bool deleteExtra =
      isBlank(destination) || samePath(destination.toStdString(), project.Root);
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在预览恢复…"), RestoreRequest{.SnapshotID = row->ID,
                                                             .Scope = RestoreScope::kWhole,
                                                             .Destination = destination.toStdString(),
                                                             .DeleteExtra = deleteExtra});
  if (!plan) return;
  const QString target = isBlank(destination) ? toQString(project.Root) : destination.trimmed();
  const QString title = isBlank(destination) ? QStringLiteral("整体恢复") : QStringLiteral("恢复到");
  const QString question = QStringLiteral("确定将整个版本恢复到以下目录吗？\n%1\n覆盖 %2 个文件，新建 %3 个，删除 %4 个。")
                               .arg(target)
                               .arg(plan->Preview.Overwrite.size())
                               .arg(plan->Preview.Create.size())
                               .arg(plan->Preview.Delete.size());
  // Each note depends on its own condition. A blank destination without unsaved work gives the
  // note on excluded files alone; another folder without unsaved work gives no note at all.
  const QString notes = (deleteExtra ? kExcludedKept : QString()) +
                        (plan->UnsavedWork ? kBeforeRestore : QString());
  if (!Prompts::Question(this, title, question + notes)) return;
  if (!applyRestore(*plan)) return;
  window.appendLog("已整体恢复版本：" + project.Name + " -> " + target.toStdString());
  Prompts::Information(this, title, kRestoreDone);
}

// Works like restoreSnapshot but plans just the differences, and leaves DeleteExtra at its
// default. Here inProject decides nothing except whether the note on excluded files is added to
// the question.
void SnapshotsDialog::restoreChangedFiles(const QString& destination) {
  const QString title = isBlank(destination) ? QStringLiteral("恢复变更文件")
                                             : QStringLiteral("恢复变更文件到");
  const SnapshotSummaryView* row = requireVersion(QStringLiteral("恢复变更文件"));
  if (row == nullptr) return;
  const bool inProject = isBlank(destination) || samePath(destination.toStdString(), project.Root);
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在比较文件…"), RestoreRequest{.SnapshotID = row->ID,
                                                             .Scope = RestoreScope::kChanges,
                                                             .Destination = destination.toStdString()});
  if (!plan) return;
  // Ends before the question, as there would be no change to confirm and no restore to log.
  if (plan->NothingToDo()) {
    Prompts::Information(this, QStringLiteral("恢复变更文件"), QStringLiteral("当前目录已经与所选版本一致。"));
    return;
  }
  const QString targetText = isBlank(destination) ? QStringLiteral("原位置") : destination.trimmed();
  // Both texts go in with one arg call, so a "%2" inside the folder path stays as it is and is not
  // filled with the list of changes.
  const QString question = QStringLiteral("确定将当前目录按所选版本回退吗？\n%1\n\n%2")
                               .arg(targetText, toQString(formatSnapshotChangePlan(plan->Changes)));
  const QString notes = (inProject ? kExcludedKept : QString()) +
                        (plan->UnsavedWork ? kBeforeRestore : QString());
  if (!Prompts::Question(this, title, question + notes)) return;
  const std::optional<RestoreOutcome> done = applyRestore(*plan);
  if (!done) return;
  // The counts come from the outcome, not the plan, because the files are looked at again when the
  // plan is applied and the numbers can differ.
  window.appendLog(fmt::format("已恢复版本差异：{} -> 恢复 {} 个，删除 {} 个 -> {}", project.Name,
                               done->Changes.Restore.size(), done->Changes.Delete.size(),
                               targetText.toStdString()));
  Prompts::Information(this, title, kRestoreDone);
}

// Takes the request by value to fill in the project, which callers leave out. The lambda writes to
// a local of this function, so this relies on OperationDialog::Run not returning before the lambda
// has ended.
std::optional<RestorePlan> SnapshotsDialog::planRestore(const QString& busyText,
                                                        RestoreRequest request) {
  request.Project = project.Name;
  RestorePlan plan;
  const Status planned = OperationDialog::Run(this, busyText,
                                              [&](const OperationControl& control) -> Status {
    TRY_ASSIGN(plan, service.PlanRestore(request, control));
    return Ok();
  });
  if (!planned) {
    window.showError(planned.error());
    return std::nullopt;
  }
  return plan;
}

// Reloading with false keeps the current panel in view, so a restore started from the file list
// stays there. The reload comes before the result is checked and replaces the version rows, which
// makes row pointers held by callers unusable on success and on failure.
std::optional<RestoreOutcome> SnapshotsDialog::applyRestore(const RestorePlan& plan) {
  RestoreOutcome outcome;
  const Status restored = OperationDialog::Run(this, QStringLiteral("正在恢复…"),
                                               [&](const OperationControl& control) -> Status {
    // Checked again under the project lock: work saved after the plan is kept too.
    TRY_ASSIGN(outcome, service.ApplyRestore(plan, true, control));
    return Ok();
  });
  // A version kept before a failed restore is listed too.
  if (plan.IntoProject) reloadVersions(false);
  if (!restored) {
    window.showError(restored.error());
    return std::nullopt;
  }
  return outcome;
}

// Tries three sources in turn: the selected rows, then the current row, then every row that passes
// the filter. With 200 files, a filter that leaves 4 and nothing selected or current, the result
// is those 4 paths.
std::vector<std::string> SnapshotsDialog::chosenPaths() const {
  std::vector<int> rows;
  for (const QModelIndex& index : fileTable->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  if (rows.empty() && fileTable->currentIndex().isValid()) {
    rows.push_back(fileTable->currentIndex().row());
  }
  if (rows.empty()) {
    // Nothing chosen: every file the list shows.
    for (int row = 0; row < fileFilter->rowCount(); ++row) rows.push_back(row);
  }
  // selectedRows promises no order, so sorting puts the paths in the order the table shows.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> paths;
  paths.reserve(rows.size());
  for (int row : rows) {
    // Rows here are positions in the filtered view. If source rows 1 and 3 pass the filter, view
    // row 1 is source row 3; using it directly on fileModel would pick the wrong file.
    const int source = fileFilter->mapToSource(fileFilter->index(row, 0)).row();
    if (const snapshotFileRow* file = fileModel->Row(source)) paths.push_back(file->RelPath);
  }
  return paths;
}

// Uses currentSnapshotID rather than the version table's current row, because the listed files
// belong to the version that showFiles loaded.
void SnapshotsDialog::restoreSelected(const QString& destination) {
  const QString title = QStringLiteral("恢复文件");
  if (currentSnapshotID.empty()) {
    Prompts::Warning(this, title, kChooseVersion);
    return;
  }
  const std::vector<std::string> paths = chosenPaths();
  // Reached when the version has no files or the filter hides them all.
  if (paths.empty()) {
    Prompts::Warning(this, title, QStringLiteral("没有可恢复的文件。"));
    return;
  }
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在检查文件…"), RestoreRequest{.SnapshotID = currentSnapshotID,
                                                             .Scope = RestoreScope::kChosenFiles,
                                                             .Files = paths,
                                                             .Destination = destination.toStdString()});
  if (!plan) return;
  const QString targetText = isBlank(destination) ? QStringLiteral("原位置") : destination.trimmed();
  // Shows how many files the plan has chosen, which need not equal the number of paths asked for.
  const QString question = QStringLiteral("确定恢复选中的 %1 个文件到以下位置吗？\n%2")
                               .arg(plan->Chosen.size())
                               .arg(targetText);
  if (!Prompts::Question(this, title,
                         question + (plan->UnsavedWork ? kBeforeRestore : QString()))) {
    return;
  }
  const std::optional<RestoreOutcome> done = applyRestore(*plan);
  if (!done) return;
  window.appendLog(fmt::format("已恢复文件：{} -> {} 个 -> {}", project.Name,
                               done->ChosenRestored, targetText.toStdString()));
  Prompts::Information(this, title, QStringLiteral("文件恢复完成。"));
}

void SnapshotsDialog::cleanupSnapshots() {
  const std::optional<CleanupOutcome> outcome =
      runSnapshotCleanup(window, service, this, project.Name, versionModel->RowCount());
  // The list is read again before the report, so the report appears over the versions that remain.
  // If the reading fails, its error is shown and the report is left out.
  if (!outcome || !reloadVersions()) return;
  reportSnapshotCleanup(window, this, project.Name, *outcome);
}

void SnapshotsDialog::deleteSnapshot() {
  const SnapshotSummaryView* row = currentVersion();
  if (row == nullptr) return;
  // A copy, so that the deletion and the log line do not depend on a pointer into the model while
  // two modal dialogs run.
  const std::string id = row->ID;
  const QString question = QStringLiteral("确定删除版本「%1」吗？\n生成时间：%2\n触发原因：%3\n\n此操作不可恢复。")
                               .arg(toQString(row->ID), toQString(row->CreatedAt),
                                    toQString(row->Reason));
  if (!Prompts::WarningQuestion(this, QStringLiteral("删除版本"), question)) return;
  const Status deleted = OperationDialog::Run(this, QStringLiteral("正在删除版本…"),
                                              [&](const OperationControl& control) {
    return service.DeleteSnapshot(project.Name, id, control);
  });
  if (!deleted) {
    window.showError(deleted.error());
    return;
  }
  window.appendLog("已删除版本：" + id);
  reloadVersions();
}

// Reads the new list before touching the model, so a failure keeps the old rows and the panel in
// view. The result tells cleanupSnapshots whether it may go on to its report.
bool SnapshotsDialog::reloadVersions(bool show) {
  auto versions = service.ListSnapshots(project.Name);
  if (!versions) {
    window.showError(versions.error());
    return false;
  }
  // The chosen version stays chosen when it is still listed.
  const SnapshotSummaryView* chosen = currentVersion();
  // Copied before Set replaces the rows that the pointer refers to; the ID is also what finds the
  // version again if its position has changed.
  const std::string chosenID = chosen != nullptr ? chosen->ID : std::string();
  versionModel->Set(std::move(*versions));
  for (int row = 0; row < versionModel->RowCount(); ++row) {
    if (versionModel->Row(row)->ID == chosenID) {
      // With versions A, B and C and B chosen, a new version in front moves B from row 1 to row 2
      // and it is chosen there. If B was deleted, no row matches and none is chosen here.
      versionTable->setCurrentIndex(versionModel->index(row, 0));
    }
  }
  window.refreshProjects();
  if (show) showVersions();
  return true;
}

void SnapshotsDialog::updateSelectionLabel() {
  // Counts selected rows and not the fallbacks of chosenPaths, so it can say 0 while a restore
  // would take the current row or the whole filtered list.
  const qsizetype count = fileTable->selectionModel()->selectedRows().size();
  selectionLabel->setText(QStringLiteral("已选择 %1 个文件").arg(count));
}

}  // namespace kestrova::gui
