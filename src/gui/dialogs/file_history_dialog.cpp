/*
 * Finds files across a project's stored versions and shows one file's versions beside a
 * comparison. A search fills `found`; activating one of its rows reads that file's history, which
 * refills the version table and selects its first row, and that row change starts compareChosen.
 * `found` and `history.Versions` run parallel to the rows of their tables, so a row number serves
 * as the index into the vector. Vector and table must therefore be refilled together and in the
 * same order.
 */
#include "gui/dialogs/file_history_dialog.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "base/byte_size.h"
#include "gui/dialogs/operation_result.h"
#include "gui/models/file_history_text.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/diff_view.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

// One width per column, in the order of the titles given to tableModel. makeTable stretches the
// last column, so the final number of both arrays has no effect.
constexpr int kFoundWidths[] = {240, 60, 60, 150};
constexpr int kVersionWidths[] = {150, 140, 64, 70, 100};

QStandardItemModel* tableModel(QObject* owner, const QStringList& titles) {
  auto* model = new QStandardItemModel(0, static_cast<int>(titles.size()), owner);
  model->setHorizontalHeaderLabels(titles);
  return model;
}

// The tooltip repeats the whole cell, so text cut off by a narrow column can still be read. The
// model takes ownership of the items.
void appendRow(QStandardItemModel& model, const QStringList& cells) {
  QList<QStandardItem*> items;
  for (const QString& cell : cells) {
    auto* item = new QStandardItem(cell);
    item->setToolTip(cell);
    items.append(item);
  }
  model.appendRow(items);
}

}  // namespace

FileHistoryDialog::FileHistoryDialog(QWidget* owner, const DialogContext& context,
                                     projectRow project, const std::string& path)
    : QDialog(owner), context(context), project(std::move(project)) {
  // The parameter `project` has been moved from by now and hides the member of the same name, so
  // the name must be read through this->.
  setWindowTitle(QStringLiteral("文件历史 — %1").arg(toQString(this->project.Name)));
  setMinimumSize(1200, 660);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(14, 14, 14, 14);
  box->setSpacing(10);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(buildSearchPanel());
  split->addWidget(buildComparePanel());
  split->setSizes({540, 660});
  box->addWidget(split, 1);

  auto* buttons = makeButtonRow(0);
  buttons->addStretch(1);
  // makeButton turns auto-default off, so Enter in the search field starts a search without also
  // pressing one of these buttons.
  const auto add = [&](const QString& text, auto action) {
    QPushButton* button = makeButton(text, 110, 34);
    connect(button, &QPushButton::clicked, this, action);
    buttons->addWidget(button);
  };
  add(QStringLiteral("♻ 恢复此版本"), [this] { restoreVersion(); });
  add(QStringLiteral("💾 另存为…"), [this] { saveVersionAs(); });
  add(QStringLiteral("关闭"), [this] { reject(); });
  box->addLayout(buttons);

  // Comes last because showHistory fills the version table, the file label and the diff view,
  // which the two panels must have created. An empty path opens the dialog with nothing searched
  // or listed.
  if (!path.empty()) {
    searchEdit->setText(toQString(path));
    showHistory(path);
  }
}

// Cancels a comparison still running, as its result would have no pane left to appear in.
FileHistoryDialog::~FileHistoryDialog() { comparing.Cancel(); }

QWidget* FileHistoryDialog::buildSearchPanel() {
  auto* panel = new QWidget;
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(8);
  box->addWidget(makeHeading(QStringLiteral("在所有版本中查找文件")));
  auto* row = rowWithoutMargins(8);
  searchEdit = new QLineEdit;
  searchEdit->setPlaceholderText(QStringLiteral("文件名或路径的一部分，可用 * 通配"));
  searchEdit->setClearButtonEnabled(true);
  connect(searchEdit, &QLineEdit::returnPressed, this, &FileHistoryDialog::search);
  row->addWidget(searchEdit, 1);
  QPushButton* find = makeButton(QStringLiteral("🔍 查找"), 80);
  connect(find, &QPushButton::clicked, this, &FileHistoryDialog::search);
  row->addWidget(find);
  box->addLayout(row);
  searchLabel = makeHint(QStringLiteral("已删除的文件也能找到，标为“已删除”。"));
  box->addWidget(searchLabel);

  foundModel = tableModel(this, {QStringLiteral("路径"), QStringLiteral("状态"),
                                 QStringLiteral("版本数"), QStringLiteral("最后出现")});
  foundTable = makeTable(foundModel, kFoundWidths, std::size(kFoundWidths));
  foundTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click or the platform's activation key opens the row. The row is checked against
  // `found` before it is used as an index.
  connect(foundTable, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (index.row() < static_cast<int>(found.size())) showHistory(found[static_cast<size_t>(index.row())].Path);
  });
  box->addWidget(foundTable, 2);

  fileLabel = makeHeading(QStringLiteral("文件版本"));
  box->addWidget(fileLabel);
  versionModel = tableModel(this, {QStringLiteral("版本 ID"), QStringLiteral("生成时间"),
                                   QStringLiteral("变化"), QStringLiteral("大小"),
                                   QStringLiteral("触发原因")});
  versionTable = makeTable(versionModel, kVersionWidths, std::size(kVersionWidths));
  versionTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection model exists only once the table has its model, which makeTable sets. Giving the
  // table another model later would bring a new selection model and lose this connection, so
  // refills change the rows instead.
  connect(versionTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &FileHistoryDialog::compareChosen);
  box->addWidget(versionTable, 3);
  return panel;
}

QWidget* FileHistoryDialog::buildComparePanel() {
  auto* panel = new QWidget;
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(8);
  auto* row = rowWithoutMargins(12);
  row->addWidget(makeHeading(QStringLiteral("比较")));
  auto* previous = new QRadioButton(QStringLiteral("与上一版本"));
  againstCurrent = new QRadioButton(QStringLiteral("与当前文件"));
  previous->setChecked(true);
  // The two radio buttons share a parent and exclude each other, so a switch in either direction
  // toggles this one. Connecting both would start the comparison twice for each switch.
  connect(againstCurrent, &QRadioButton::toggled, this, &FileHistoryDialog::compareChosen);
  row->addWidget(previous);
  row->addWidget(againstCurrent);
  row->addStretch(1);
  box->addLayout(row);
  diffView = new DiffView;
  box->addWidget(diffView, 1);
  return panel;
}

// Runs the search behind a progress dialog and replaces the list only when a result arrives;
// without one, the earlier list stays as it was.
void FileHistoryDialog::search() {
  const std::string pattern = searchEdit->text().trimmed().toStdString();
  if (pattern.empty()) {
    Prompts::Warning(this, QStringLiteral("查找文件"), QStringLiteral("请输入要查找的文件名或路径。"));
    return;
  }
  std::optional<std::vector<FoundFile>> results = runForResult<std::vector<FoundFile>>(
      this, context, QStringLiteral("正在查找文件…"), [&](const OperationControl& control) {
        return context.service.FindFiles(project.Name, pattern, control);
      });
  if (!results) return;
  // From here on the vector and the table are rebuilt together, in the same order, as the
  // activation handler relies on matching row numbers.
  found = std::move(*results);
  foundModel->removeRows(0, foundModel->rowCount());
  for (const FoundFile& file : found) {
    appendRow(*foundModel, {toQString(file.Path), foundFileState(file), QString::number(file.Versions),
                            toQString(localTimeText(file.LastAt))});
  }
  searchLabel->setText(found.empty() ? QStringLiteral("没有版本包含匹配的文件。")
                                     : QStringLiteral("找到 %1 个文件，双击查看其版本。").arg(found.size()));
}

// Reads one file's history and shows it. It serves the constructor, the search table and
// restoreVersion; when no result comes back, the history on display stays.
void FileHistoryDialog::showHistory(const std::string& path) {
  std::optional<FileHistory> read = runForResult<FileHistory>(
      this, context, QStringLiteral("正在读取文件历史…"), [&](const OperationControl& control) {
        return context.service.History(project.Name, path, control);
      });
  if (!read) return;
  // `path` may refer to history.Path itself, as it does when called from restoreVersion, and would
  // then change with this assignment, so it must not be used below.
  history = std::move(*read);
  fillVersions();
}

void FileHistoryDialog::fillVersions() {
  // A restore brings a deleted file back: the search's row says so at once.
  for (size_t row = 0; row < found.size(); ++row) {
    if (found[row].Path != history.Path) continue;
    // The vector and the state column, number 1, are updated together so that they keep agreeing
    // without a new search.
    found[row].ExistsNow = history.ExistsNow;
    foundModel->setData(foundModel->index(static_cast<int>(row), 1), foundFileState(found[row]));
  }
  const QString state = history.ExistsNow ? QString() : QStringLiteral("（当前已删除）");
  fileLabel->setText(QStringLiteral("文件版本：%1%2").arg(toQString(history.Path), state));
  versionModel->removeRows(0, versionModel->rowCount());
  for (const FileVersion& version : history.Versions) {
    // A version that records the file's deletion holds no content, so it shows a dash instead of a
    // size.
    const QString size = version.Change == FileChange::kDeleted ? QStringLiteral("-")
                                                                : toQString(formatBytes(version.Size));
    appendRow(*versionModel, {toQString(version.SnapshotID), toQString(localTimeText(version.CreatedAt)),
                              fileChangeText(version.Change), size,
                              toQString(localizeSnapshotReason(version.Reason))});
  }
  if (history.Versions.empty()) {
    diffView->ShowNote(QStringLiteral("没有版本包含此文件。"));
    return;
  }
  // Clearing the current index first makes the move to row 0 a change of row whatever was current
  // before. That change is what calls compareChosen, so the newest version is compared without a
  // click.
  versionTable->setCurrentIndex({});
  versionTable->setCurrentIndex(versionModel->index(0, 0));
}

}  // namespace kestrova::gui
