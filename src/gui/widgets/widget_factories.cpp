/*
 * Creates widgets and layouts with shared sizes, fonts and colours. They come back without a
 * parent, so the caller must place them in a layout or window that then owns them; addButtonRow is
 * the exception and adds its row to the given box. makeFormatChoice and formatChoice belong
 * together: the first stores the format number as item data, the second reads it.
 */
#include "gui/widgets/widget_factories.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "gui/widgets/palette.h"

namespace kestrova::gui {

QLabel* colouredLabel(const QString& text, const QColor& colour, bool heading) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  if (heading) {
    QFont font = label->font();
    font.setPointSize(11);
    font.setBold(true);
    label->setFont(font);
  }
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return label;
}

QLabel* makeHeading(const QString& text) { return colouredLabel(text, colorInk, true); }

QLabel* makeHint(const QString& text) { return colouredLabel(text, colorMuted); }

QLabel* makeLabel(const QString& text, const QColor& colour, int pointSize, bool bold) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return label;
}

QWidget* makePanel(const char* name) {
  auto* panel = new QWidget;
  // The style below selects by this name, so the children of the panel keep their own look.
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                           .arg(QString::fromLatin1(name), colorPanel.name()));
  return panel;
}

QHBoxLayout* makeButtonRow(int margins) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(margins, margins, margins, margins);
  row->setSpacing(8);
  return row;
}

QHBoxLayout* rowWithoutMargins(int spacing) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

QPushButton* makeButton(const QString& text, int minWidth, int minHeight) {
  auto* button = new QPushButton(text);
  button->setMinimumSize(minWidth, minHeight);
  button->setAutoDefault(false);  // Enter belongs to the dialog's default button alone
  return button;
}

QPushButton* addButtonRow(QDialog& dialog, QBoxLayout& box, const QString& acceptText) {
  QHBoxLayout* row = makeButtonRow(9);
  row->addStretch(1);
  auto* accept = new QPushButton(acceptText);
  accept->setDefault(true);
  accept->setAutoDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  // Focus on this button must not take Enter away from the accept button.
  cancel->setAutoDefault(false);
  // QDialog turns Esc into reject() by itself.
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  row->addWidget(accept);
  row->addWidget(cancel);
  box.addLayout(row);
  // Only cancel is connected here; the caller must connect the returned button.
  return accept;
}

QTableView* makeTable(QAbstractItemModel* model, const int* columnWidths, int columnCount) {
  auto* table = new QTableView;
  // The view does not own the model, so the caller must keep it alive. It is set before the
  // widths, as the header has no columns to size without it.
  table->setModel(model);
  table->setAlternatingRowColors(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setStretchLastSection(true);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The last column is skipped because it stretches: for four columns only the first three widths
  // are read.
  for (int column = 0; column + 1 < columnCount; ++column) {
    table->setColumnWidth(column, columnWidths[column]);
  }
  return table;
}

QString formatName(int64_t format) {
  return format == 2 ? QStringLiteral("格式 2（压缩，节省空间）") : QStringLiteral("格式 1（兼容）");
}

QComboBox* makeFormatChoice(int64_t format) {
  auto* choice = new QComboBox;
  for (const int64_t each : {int64_t{1}, int64_t{2}}) {
    choice->addItem(formatName(each), QVariant::fromValue(each));
  }
  // The index follows the order of the loop above; a value other than 2 selects format 1.
  choice->setCurrentIndex(format == 2 ? 1 : 0);
  return choice;
}

// With nothing selected the data is invalid and this gives 0.
int64_t formatChoice(const QComboBox& choice) { return choice.currentData().toLongLong(); }

}  // namespace kestrova::gui
