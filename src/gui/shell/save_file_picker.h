#pragma once
// The modal "save as" chooser of the dialogs, in one place so that tests answer it in advance.

#include <QString>
#include <functional>

class QWidget;

namespace kestrova::gui {

// The file to write, chosen in a chooser owned by `owner` with `title` that suggests
// `suggested`; empty when cancelled.
QString pickSaveFile(QWidget* owner, const QString& title, const QString& suggested);

// While set, every chooser goes to `answerer` (given the title and the suggestion) and no
// window is shown (tests).
using SaveFileAnswerer = std::function<QString(const QString& title, const QString& suggested)>;
void SetSaveFileAnswerer(SaveFileAnswerer answerer);

}  // namespace kestrova::gui
