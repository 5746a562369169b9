#pragma once
// Pieces the dialogs share: headings, hints and button rows in the interface's look.

#include <QString>

class QAbstractItemModel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace kestrova::gui {

// 11-point bold text in the ink colour.
QLabel* makeHeading(const QString& text);
// Secondary text in the muted colour.
QLabel* makeHint(const QString& text);
// A row with the given margins on every side and spacing 8.
QHBoxLayout* makeButtonRow(int margins);
// A push button with a minimum size (0: none).
QPushButton* makeButton(const QString& text, int minWidth = 0, int minHeight = 0);
// A read-only table over `model` with alternating rows, whole-row selection, rows of one
// height (so a long list needs no measuring) and a stretched last column.
QTableView* makeTable(QAbstractItemModel* model, const int* columnWidths, int columnCount);

}  // namespace kestrova::gui
