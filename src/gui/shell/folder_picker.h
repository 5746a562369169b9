#pragma once
// The modal folder chooser of the dialogs, in one place so that tests answer it in advance.

#include <QString>
#include <functional>

class QWidget;

namespace kestrova::gui {

struct PickedFolder {
  QString path;
  bool chosen = false;
};

// A folder chooser owned by `owner` (may be null) with `title`, opening at `initialPath` when
// that is not blank. A cancel or a failure of the chooser gives "not chosen".
PickedFolder pickFolderWithInitial(QWidget* owner, const QString& title,
                                   const QString& initialPath);
PickedFolder pickFolder(QWidget* owner, const QString& title);

// While set, every chooser goes to `answerer` (given the title and the initial path) and no
// window is shown (tests).
using FolderPickerAnswerer =
    std::function<PickedFolder(const QString& title, const QString& initialPath)>;
void SetFolderPickerAnswerer(FolderPickerAnswerer answerer);

}  // namespace kestrova::gui
