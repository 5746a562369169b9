#pragma once
// The one home of the widgets every window and dialog builds alike: labels, panels, button
// rows and tables in the interface's look.

#include <QColor>
#include <QString>
#include <cstdint>

class QAbstractItemModel;
class QBoxLayout;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace kestrova::gui {

// A wrapping label in `colour`; a heading is 11 points bold.
QLabel* colouredLabel(const QString& text, const QColor& colour, bool heading = false);
// 11-point bold text in the ink colour.
QLabel* makeHeading(const QString& text);
// Secondary text in the muted colour.
QLabel* makeHint(const QString& text);
// A one-line label of the main window: `pointSize` points, bold or not, in `colour`.
QLabel* makeLabel(const QString& text, const QColor& colour, int pointSize, bool bold = false);
// A composite with the panel background and rounded corners, named `name` for its style.
QWidget* makePanel(const char* name);

// A row with the given margins on every side and spacing 8.
QHBoxLayout* makeButtonRow(int margins);
// A row without margins.
QHBoxLayout* rowWithoutMargins(int spacing);
// A push button with a minimum size (0: none).
QPushButton* makeButton(const QString& text, int minWidth = 0, int minHeight = 0);
// The bottom row (margins 9, spacing 8): a stretching spacer, then the default button that
// Enter presses and the cancel button that Esc presses, which rejects `dialog`.
QPushButton* addButtonRow(QDialog& dialog, QBoxLayout& box, const QString& acceptText);

// A read-only table over `model` with alternating rows, whole-row selection, rows of one
// height (so a long list needs no measuring) and a stretched last column.
QTableView* makeTable(QAbstractItemModel* model, const int* columnWidths, int columnCount);

// The repository formats by name, `format` (1 or 2) chosen; formatChoice reads the choice back.
QComboBox* makeFormatChoice(int64_t format);
int64_t formatChoice(const QComboBox& choice);
// "格式 1（兼容）", "格式 2（压缩，节省空间）".
QString formatName(int64_t format);

}  // namespace kestrova::gui
