/*
 * Builds widgets in the shared look and hands them back without a parent, so the caller must place
 * them in a layout or give them an owner.
 */
#include "gui/dialog_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "gui/palette.h"

namespace kestrova::gui {
namespace {

QLabel* colouredLabel(const QString& text, const QColor& colour) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  label->setWordWrap(true);
  return label;
}

}  // namespace

QLabel* makeHeading(const QString& text) {
  QLabel* label = colouredLabel(text, colorInk);
  QFont font = label->font();
  font.setPointSize(11);
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* makeHint(const QString& text) { return colouredLabel(text, colorMuted); }

QHBoxLayout* makeButtonRow(int margins) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(margins, margins, margins, margins);
  row->setSpacing(8);
  return row;
}

QPushButton* makeButton(const QString& text, int minWidth, int minHeight) {
  auto* button = new QPushButton(text);
  button->setMinimumSize(minWidth, minHeight);
  button->setAutoDefault(false);  // Enter belongs to the dialog's default button alone
  return button;
}

// The view does not take ownership of `model`, which must outlive it or be owned elsewhere. The
// model is set before the widths because a header without columns has nothing to resize.
QTableView* makeTable(QAbstractItemModel* model, const int* columnWidths, int columnCount) {
  auto* table = new QTableView;
  table->setModel(model);
  table->setAlternatingRowColors(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setStretchLastSection(true);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The last column stretches, so its width is not applied: with four widths 240, 60, 60 and 150,
  // the loop sets the first three and leaves 150 unused.
  for (int column = 0; column + 1 < columnCount; ++column) {
    table->setColumnWidth(column, columnWidths[column]);
  }
  return table;
}

}  // namespace kestrova::gui
