/*
 * Shows a project's versions in one panel and the files of one version in another, with one of the
 * two visible at a time: showFiles loads a version and switches over, showVersions goes back. The
 * file table reads fileModel through a filter proxy, so its row numbers differ from the model's
 * while a filter is set; the version table has no proxy. Loading and deleting run behind a
 * progress dialog, while reloadVersions lists the versions as a job and refills the table in its
 * callback.
 */
#include "gui/dialogs/snapshots_dialog.h"

#include <QCheckBox>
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
#include "gui/widgets/widget_factories.h"
#include "gui/jobs/jobs.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/dialogs/snapshot_cleanup.h"
#include "gui/models/snapshot_file_list_model.h"
#include "gui/models/snapshot_list_model.h"
#include "platform/path.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

const QString kChooseVersion = QStringLiteral("请先选择一个版本。");

}  // namespace

SnapshotsDialog::SnapshotsDialog(QWidget* owner, const DialogContext& context, projectRow project,
                                 std::vector<SnapshotSummaryView> versions)
    : QDialog(owner), context(context), project(std::move(project)) {
  // The parameter of the same name has been moved from by now, so the member has to be named
  // through `this`.
  setWindowTitle(QStringLiteral("版本与文件 — %1").arg(toQString(this->project.Name)));
  setMinimumSize(840, 560);
  versionModel = new snapshotListModel(this);
  versionModel->Set(std::move(versions));
  fileModel = new snapshotFileListModel(this);
  fileFilter = new QSortFilterProxyModel(this);
  fileFilter->setSourceModel(fileModel);
  // Only column 0 is searched, ignoring case: typing `SRC` keeps a row whose first column holds
  // `lib/src/a.c`.
  fileFilter->setFilterKeyColumn(0);
  fileFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(14, 14, 14, 14);
  box->setSpacing(10);
  // The panels come after the models and the proxy, because the tables are built on them.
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
  box->addLayout(buildVersionTools());
  versionTable = makeTable(versionModel, snapshotListModel::kColumnWidths,
                           snapshotListModel::kColumnCount);
  // Two chosen versions are compared.
  versionTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The table sits directly on versionModel, so the view's row number can be used for the model as
  // it is. A proxy put between them would need the index mapped first.
  connect(versionTable, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (const SnapshotSummaryView* row = versionModel->Row(index.row())) showFiles(row->ID);
  });
  box->addWidget(versionTable, 1);

  QHBoxLayout* buttons = makeButtonRow(9);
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
  // restoreTo gets the restore method as a member pointer, so one function serves both this button
  // and the next, under different titles.
  add("📁 变更恢复到...", [this] {
    restoreTo(&SnapshotsDialog::restoreChangedFiles, QStringLiteral("恢复变更文件到"));
  });
  add("📁 恢复到...", [this] { restoreTo(&SnapshotsDialog::restoreSnapshot, QStringLiteral("恢复到")); });
  add("🗑 删除版本", [this] { deleteSnapshot(); }, 108, 34);
  add("关闭", [this] { reject(); });
  box->addLayout(buttons);
  return panel;
}

QHBoxLayout* SnapshotsDialog::buildVersionTools() {
  QHBoxLayout* row = rowWithoutMargins(8);
  uncommittedOnly = new QCheckBox(QStringLiteral("仅显示有未提交修改的版本"));
  // The list is fetched again from the service with the new filter, rather than hiding rows here.
  connect(uncommittedOnly, &QCheckBox::toggled, this, [this] { reloadVersions(); });
  row->addWidget(uncommittedOnly);
  row->addStretch(1);
  const auto add = [&](const QString& text, auto action) {
    QPushButton* button = makeButton(text);
    connect(button, &QPushButton::clicked, this, action);
    row->addWidget(button);
  };
  add(QStringLiteral("📜 文件历史"), [this] { openFileHistory({}); });
  add(QStringLiteral("🔍 与当前比较"), [this] { compareWithFolder(); });
  add(QStringLiteral("⇄ 比较所选版本"), [this] { compareSelected(); });
  return row;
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
  connect(back, &QPushButton::clicked, this, &SnapshotsDialog::showVersions);
  header->addWidget(back);
  box->addLayout(header);

  box->addWidget(new QLabel(QStringLiteral("按住 Ctrl 或 Shift 可多选文件，双击条目不执行恢复。")));
  filterEdit = new QLineEdit;
  filterEdit->setPlaceholderText(QStringLiteral("输入路径的一部分筛选文件"));
  filterEdit->setClearButtonEnabled(true);
  // Rows that are filtered out also leave the selection, so the count and the buttons are brought
  // up to date right after the filter is set.
  connect(filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    fileFilter->setFilterFixedString(text);
    updateSelectionLabel();
  });
  box->addWidget(filterEdit);

  fileTable = makeTable(fileFilter, snapshotFileListModel::kColumnWidths,
                        snapshotFileListModel::kColumnCount);
  fileTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The selection model belongs to the table's present model, and setting another model would
  // replace it and leave this connection behind. New files are therefore put into fileModel, which
  // stays the same.
  connect(fileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SnapshotsDialog::updateSelectionLabel);
  buildFileMenu();
  box->addWidget(fileTable, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 0, 8, 0);
  bottom->setSpacing(8);
  selectionLabel = makeHint(QStringLiteral("已选择 0 个文件"));
  bottom->addWidget(selectionLabel);
  bottom->addStretch(1);
  QPushButton* shown = makeButton(QStringLiteral("恢复全部显示的文件"), 148, 34);
  connect(shown, &QPushButton::clicked, this, &SnapshotsDialog::restoreShown);
  QPushButton* inPlace = makeButton(QStringLiteral("♻ 恢复到原路径"), 148, 34);
  connect(inPlace, &QPushButton::clicked, this, [this] { restoreSelected({}); });
  QPushButton* elsewhere = makeButton(QStringLiteral("📁 恢复到..."), 128, 34);
  connect(elsewhere, &QPushButton::clicked, this, &SnapshotsDialog::restoreSelectedElsewhere);
  QPushButton* history = makeButton(QStringLiteral("📜 文件历史"), 120, 34);
  connect(history, &QPushButton::clicked, this, [this] {
    // With several files chosen only the first path is used; with none an empty string is passed,
    // as the version panel's history button does.
    const std::vector<std::string> chosen = chosenPaths();
    openFileHistory(chosen.empty() ? std::string() : chosen.front());
  });
  // Only these two depend on a selection, and updateSelectionLabel switches them. showFiles calls
  // it before the panel appears, so they never show with a stale state.
  selectionButtons = {inPlace, elsewhere};
  QPushButton* close = makeButton(QStringLiteral("✖ 关闭"), 96, 34);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(history);
  bottom->addWidget(shown);
  bottom->addWidget(inPlace);
  bottom->addWidget(elsewhere);
  bottom->addWidget(close);
  box->addLayout(bottom);
  return panel;
}

// Searches the listed versions and joins id, time and reason with dots. A version that is not in
// the list, for instance because the filter leaves it out, is titled by its id alone.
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

// The file rows stay in fileModel while hidden; the next showFiles replaces them.
void SnapshotsDialog::showVersions() {
  filePanel->hide();
  versionPanel->show();
  versionTable->setFocus();
}

void SnapshotsDialog::showFiles(const std::string& id) {
  std::vector<snapshotFileRow> rows;
  const Status loaded = OperationDialog::Run(this, context.jobs, QStringLiteral("正在读取版本文件…"),
                                             [&](const OperationControl&) -> Status {
    TRY_ASSIGN(const Snapshot snapshot, context.service.LoadSnapshot(project.Name, id));
    // The snapshot ends with this lambda, so the rows must not point into it.
    rows.reserve(snapshot.Files.size());
    for (const SnapshotFile& file : snapshot.Files) rows.push_back(snapshotFileRow::FromFile(file));
    return Ok();
  });
  // The rows are still in a local vector here, so a failed load leaves the visible panel, the file
  // list and currentSnapshotID as they were.
  if (!loaded) {
    context.notices.ShowError(loaded.error());
    return;
  }
  currentSnapshotID = id;
  // The old filter goes first, so the new version opens with all its files shown; the selection is
  // then emptied before it is counted, which leaves the label at 0 and the restore buttons
  // disabled.
  filterEdit->clear();
  fileModel->Set(std::move(rows));
  fileTable->setCurrentIndex({});
  fileTable->clearSelection();
  updateSelectionLabel();
  snapshotLabel->setText(QStringLiteral("当前版本：") + snapshotTitle(id));
  versionPanel->hide();
  filePanel->show();
  fileTable->setFocus();
}

// Without a current row the index is invalid and its row is -1; Row has to answer null for that,
// which callers test. The pointer leads into the list's rows, so it must not be used after
// versionModel is set again.
const SnapshotSummaryView* SnapshotsDialog::currentVersion() const {
  return versionModel->Row(versionTable->currentIndex().row());
}

// Warns under the caller's title before returning null, so the caller only has to skip its action.
const SnapshotSummaryView* SnapshotsDialog::requireVersion(const QString& title) {
  const SnapshotSummaryView* row = currentVersion();
  if (row == nullptr) warnNoVersion(title);
  return row;
}

void SnapshotsDialog::warnNoVersion(const QString& title) {
  Prompts::Warning(this, title, kChooseVersion);
}


void SnapshotsDialog::cleanupSnapshots() {
  const std::optional<CleanupOutcome> outcome =
      runSnapshotCleanup(context, this, project.Name, versionModel->RowCount());
  if (!outcome) return;
  // The report is passed on to run once the list is refilled, so its message box stands over the
  // new list. The outcome is captured by value because the callback may run after this function
  // has returned.
  reloadVersions(true, [this, outcome = *outcome] {
    reportSnapshotCleanup(context, this, project.Name, outcome);
  });
}

void SnapshotsDialog::deleteSnapshot() {
  // Without a chosen version this ends silently, unlike the actions that go through
  // requireVersion.
  const SnapshotSummaryView* row = currentVersion();
  if (row == nullptr) return;
  // Copied, because a reload that finishes while the question or the progress dialog is open would
  // replace the rows behind `row`.
  const std::string id = row->ID;
  // All three texts go into a single arg call, so a reason that itself contains `%1` is inserted
  // as plain text and not filled in by a later call.
  const QString question = QStringLiteral("确定删除版本「%1」吗？\n生成时间：%2\n触发原因：%3\n\n此操作不可恢复。")
                               .arg(toQString(row->ID), toQString(row->CreatedAt),
                                    toQString(row->Reason));
  if (!Prompts::WarningQuestion(this, QStringLiteral("删除版本"), question)) return;
  const Status deleted = OperationDialog::Run(this, context.jobs, QStringLiteral("正在删除版本…"),
                                              [&](const OperationControl& control) {
    return context.service.DeleteSnapshot(project.Name, id, control);
  });
  if (!deleted) {
    context.notices.ShowError(deleted.error());
    return;
  }
  context.notices.AppendLog("已删除版本：" + id);
  reloadVersions();
}

void SnapshotsDialog::reloadVersions(bool show, std::function<void()> then) {
  // The job gets copies of the name and the filter, with the check box read here, before it
  // starts; the work itself touches neither the widgets nor `this`. Only the service is held by
  // reference and must outlive the job.
  context.jobs.Run<Result<std::vector<SnapshotSummaryView>>>(
      this,
      [&service = context.service, name = project.Name,
       filter = SnapshotListFilter{.UncommittedOnly = uncommittedOnly->isChecked()}](
          const OperationControl&) { return service.ListSnapshots(name, filter); },
      [this, show, then = std::move(then)](Result<std::vector<SnapshotSummaryView>> versions) {
        // On failure the old rows stay, and neither the panel switch nor `then` takes place.
        if (!versions) {
          context.notices.ShowError(versions.error());
          return;
        }
        // The chosen version stays chosen when it is still listed.
        const SnapshotSummaryView* chosen = currentVersion();
        // The id is copied before Set, which replaces the rows `chosen` points into.
        const std::string chosenID = chosen != nullptr ? chosen->ID : std::string();
        versionModel->Set(std::move(*versions));
        // The row is looked up by id, as its number may have shifted: with the row above it
        // deleted, a version in row 4 is found in row 3. If the version itself is gone, no row is
        // made current.
        for (int row = 0; row < versionModel->RowCount(); ++row) {
          if (versionModel->Row(row)->ID == chosenID) {
            versionTable->setCurrentIndex(versionModel->index(row, 0));
          }
        }
        context.notices.ProjectsChanged();
        if (show) showVersions();
        // Comes last, so that whatever it opens finds the list and the panel in their final state.
        // It may be an empty function, which would throw if called.
        if (then) then();
      });
}

void SnapshotsDialog::updateSelectionLabel() {
  // Counts a selected row once, however many columns it has.
  const qsizetype count = fileTable->selectionModel()->selectedRows().size();
  selectionLabel->setText(QStringLiteral("已选择 %1 个文件").arg(count));
  for (QPushButton* button : selectionButtons) button->setEnabled(count > 0);
}

}  // namespace kestrova::gui
