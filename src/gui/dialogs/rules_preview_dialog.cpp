/*
 * Lays out a finished rules preview as a read-only dialog: totals and hints on top, then a table
 * of skipped groups and a table of the largest selected files, each replaced by a hint when its
 * list is empty. Everything is built once in the constructor and neither argument is kept, since
 * the helpers copy the preview into text items. The two models belong to the dialog, so they live
 * as long as the tables that show them.
 */
#include "gui/dialogs/rules_preview_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "base/byte_size.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/selection_text.h"
#include "gui/widgets/widget_factories.h"

namespace kestrova::gui {
namespace {

// One width per column, in the order of the titles in groupModel and largestModel. The constructor
// takes the column count from these arrays, so adding a title there needs a width here too.
constexpr int kGroupColumnWidths[] = {300, 130, 90, 90};
constexpr int kFileColumnWidths[] = {440, 100};

QString sizeText(int64_t bytes) { return toQString(formatBytes(bytes)); }

QStandardItemModel* tableModel(QObject* parent, const QStringList& titles) {
  auto* model = new QStandardItemModel(0, static_cast<int>(titles.size()), parent);
  model->setHorizontalHeaderLabels(titles);
  return model;
}

// The tooltip repeats the cell text, so a long path or reason cut off by its column can still be
// read. The model takes ownership of the items, so nothing is freed here.
void appendRow(QStandardItemModel& model, const QStringList& cells) {
  QList<QStandardItem*> row;
  for (const QString& cell : cells) {
    auto* item = new QStandardItem(cell);
    item->setToolTip(cell);
    row << item;
  }
  model.appendRow(row);
}

// One row per group: the reason, what the group shares, how many and how large.
QStandardItemModel* groupModel(QObject* parent, const RulesPreview& preview, int64_t maxFileMB) {
  QStandardItemModel* model = tableModel(
      parent, {QStringLiteral("原因"), QStringLiteral("扩展名 / 文件夹"), QStringLiteral("数量"),
               QStringLiteral("大小")});
  for (const RulesPreview::Group& group : preview.SkippedGroups) {
    // A group is shown as folders or as files, not both. Folders = 3 gives "3 个文件夹" with a dash
    // for the size; Folders = 0 and Files = 12 gives "12 个文件" with the formatted bytes.
    const bool folders = group.Folders > 0;
    QString key = toQString(group.Key);
    // Only a file group gets this label for an empty key; a folder group keeps its key as it is.
    if (!folders && key.isEmpty()) key = QStringLiteral("（无扩展名）");
    appendRow(*model,
              {selectionSentence({group.Reason, group.Detail}, maxFileMB), key,
               folders ? QStringLiteral("%1 个文件夹").arg(group.Folders)
                       : QStringLiteral("%1 个文件").arg(group.Files),
               folders ? QStringLiteral("-") : sizeText(group.Bytes)});
  }
  return model;
}

QStandardItemModel* largestModel(QObject* parent, const RulesPreview& preview) {
  QStandardItemModel* model =
      tableModel(parent, {QStringLiteral("文件"), QStringLiteral("大小")});
  for (const RulesPreview::File& file : preview.LargestSelected) {
    appendRow(*model, {toQString(file.RelPath), sizeText(file.Size)});
  }
  return model;
}

// A table as tall as its rows (at most the ten a preview holds), so none needs scrolling.
QTableView* fittedTable(QStandardItemModel* model, const int* widths, int columns) {
  QTableView* table = makeTable(model, widths, columns);
  table->setFocusPolicy(Qt::NoFocus);  // nothing to choose: no row looks chosen
  // Room for at least one row is kept even for an empty model. With four rows the minimum height
  // is the header, four default row heights and the frame counted twice, for top and bottom.
  const int rows = std::max(1, model->rowCount());
  table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                          rows * table->verticalHeader()->defaultSectionSize() +
                          2 * table->frameWidth());
  return table;
}

}  // namespace

RulesPreviewDialog::RulesPreviewDialog(QWidget* owner, const RulesPreview& preview,
                                       const RulesDraft& draft)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("规则预览"));
  setMinimumWidth(680);
  setSizeGripEnabled(true);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(8);

  box->addWidget(makeHeading(QStringLiteral("按当前规则，项目目录中")));
  box->addWidget(makeHint(toQString(draft.Root)));
  // A chained arg fills the lowest-numbered marker left, so the count must come first to take %1
  // and the size text second to take %2.
  box->addWidget(new QLabel(QStringLiteral("将备份 %1 个文件，共 %2")
                                .arg(preview.SelectedFiles)
                                .arg(sizeText(preview.SelectedBytes))));
  box->addWidget(new QLabel(QStringLiteral("不备份 %1 个文件，共 %2")
                                .arg(preview.SkippedFiles)
                                .arg(sizeText(preview.SkippedBytes))));
  box->addWidget(new QLabel(QStringLiteral("未进入的文件夹 %1 个").arg(preview.SkippedFolders)));
  // At most one of these hints appears. The second needs a draft that asked for .gitignore and a
  // preview that did not follow git; a draft that never asked gets no hint.
  if (preview.FollowsGit) {
    box->addWidget(makeHint(QStringLiteral("项目目录位于 git 仓库中，按 .gitignore 选择文件。")));
  } else if (draft.Settings.FollowGitignore) {
    box->addWidget(
        makeHint(QStringLiteral("项目目录不在 git 仓库中，仍按扩展名和文件名选择文件。")));
  }
  if (!preview.PossibleSecrets.empty()) {
    box->addWidget(colouredLabel(possibleSecretsText(preview.PossibleSecrets), colorDanger));
  }

  box->addSpacing(6);
  box->addWidget(makeHeading(QStringLiteral("不备份的文件中最大的几组")));
  if (preview.SkippedGroups.empty()) {
    box->addWidget(makeHint(QStringLiteral("没有不备份的文件或文件夹。")));
  } else {
    // The size limit comes from the draft, not the preview: selectionSentence needs it to word the
    // reasons.
    box->addWidget(fittedTable(groupModel(this, preview, draft.Settings.MaxFileMB),
                               kGroupColumnWidths,
                               static_cast<int>(std::size(kGroupColumnWidths))));
  }
  box->addSpacing(6);
  box->addWidget(makeHeading(QStringLiteral("备份的文件中最大的几个")));
  if (preview.LargestSelected.empty()) {
    box->addWidget(makeHint(QStringLiteral("没有要备份的文件。")));
  } else {
    box->addWidget(fittedTable(largestModel(this, preview), kFileColumnWidths,
                               static_cast<int>(std::size(kFileColumnWidths))));
  }

  QHBoxLayout* row = makeButtonRow(9);
  row->addStretch(1);
  QPushButton* close = makeButton(QStringLiteral("关闭"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(close);
  box->addLayout(row);
}

}  // namespace kestrova::gui
