#pragma once
// Small pieces shared by the dialogs' layouts.

#include <QColor>
#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;

namespace kestrova::gui {

// A label in `colour`; a heading is 11 points bold.
QLabel* colouredLabel(const QString& text, const QColor& colour, bool heading = false);

// The bottom row (margins 9, spacing 8): a stretching spacer, then the default button that
// Enter presses and the cancel button that Esc presses, which rejects `dialog`.
QPushButton* addButtonRow(QDialog& dialog, QBoxLayout& box, const QString& acceptText);

}  // namespace kestrova::gui
