/*
 * Lays out a finished comparison as a table of differing files above a diff view, and does no
 * comparing itself. The constructor takes ownership of the comparison and fills one table row per
 * file, in the same order. From then on the table's current row drives everything: a change of row
 * calls ShowFile, which uses the row number as an index into the stored files and hands that entry
 * to the diff view.
 */
#include "gui/dialogs/version_compare_dialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/models/file_history_text.h"
#include "gui/widgets/diff_view.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"

namespace kestrova::gui {
namespace {

// In the order of the header labels: path, kind of change, line counts.
constexpr int kColumnWidths[] = {420, 90, 220};

}  // namespace

VersionCompareDialog::VersionCompareDialog(QWidget* owner, const QString& projectName,
                                           const QString& sides, Comparison comparison)
    : QDialog(owner), sides(sides), comparison(std::move(comparison)) {
  setWindowTitle(QStringLiteral("版本比较 — %1").arg(projectName));
  setMinimumSize(1000, 640);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(14, 14, 14, 14);
  box->setSpacing(10);
  box->addWidget(makeHeading(sides));
  // The parameter of the same name has been moved from by now, so the member must be reached
  // through this->.
  const size_t count = this->comparison.Files.size();
  box->addWidget(makeHint(count == 0 ? QStringLiteral("两边没有差异。")
                                     : QStringLiteral("%1 个文件不同，选择一个查看比较。").arg(count)));

  auto* model = new QStandardItemModel(0, 3, this);
  model->setHorizontalHeaderLabels({QStringLiteral("路径"), QStringLiteral("变化"), QStringLiteral("行数（新增 / 删除）")});
  for (const FileDifference& file : this->comparison.Files) {
    model->appendRow({new QStandardItem(toQString(file.Path)), new QStandardItem(fileChangeText(file.Change)),
                      new QStandardItem(lineCountText(file))});
  }
  fileTable = makeTable(model, kColumnWidths, std::size(kColumnWidths));
  fileTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // Follows the current row, so arrow keys work as well as clicks. The handler uses diffView,
  // which is created just below; no row may become current before that.
  connect(fileTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) { ShowFile(index.row()); });
  diffView = new DiffView;
  diffView->ShowNote(count == 0 ? QString() : QStringLiteral("选择一个文件查看比较。"));
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(fileTable);
  split->addWidget(diffView);
  split->setSizes({200, 400});
  box->addWidget(split, 1);

  auto* buttons = makeButtonRow(0);
  buttons->addStretch(1);
  QPushButton* close = makeButton(QStringLiteral("关闭"), 96, 34);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(close);
  box->addLayout(buttons);
  // Done last because it fires the handler above: the first file is shown at once and replaces the
  // note. With no files nothing is made current.
  if (count > 0) fileTable->setCurrentIndex(model->index(0, 0));
}

void VersionCompareDialog::ShowFile(int row) {
  // Losing the current row gives an invalid index with row -1, which is ignored here and leaves
  // the view as it was.
  if (row < 0 || row >= static_cast<int>(comparison.Files.size())) return;
  const FileDifference& file = comparison.Files[static_cast<size_t>(row)];
  // The view gets a pointer into comparison.Files. The member is const, so the entry stays in
  // place as long as the dialog lives.
  diffView->ShowDifference(toQString(file.Path) + QStringLiteral("：") + sides, &file);
}

}  // namespace kestrova::gui
