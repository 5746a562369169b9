/*
 * Asks for a folder through the system dialog, or through an installed answerer that replaces it
 * entirely. Both entry points end in the same function, so one answerer covers them.
 */
#include "gui/shell/folder_picker.h"

#include <QFileDialog>

namespace kestrova::gui {
namespace {

FolderPickerAnswerer& answererSlot() {
  static FolderPickerAnswerer answerer;
  return answerer;
}

}  // namespace

void SetFolderPickerAnswerer(FolderPickerAnswerer answerer) {
  answererSlot() = std::move(answerer);
}

PickedFolder pickFolderWithInitial(QWidget* owner, const QString& title,
                                   const QString& initialPath) {
  // The answerer receives the initial path untrimmed, whereas the dialog gets it trimmed.
  if (const FolderPickerAnswerer& answerer = answererSlot()) return answerer(title, initialPath);
  const QString path = QFileDialog::getExistingDirectory(owner, title, initialPath.trimmed());
  // Cancelling gives an empty path, which becomes a default PickedFolder.
  if (path.isEmpty()) return {};
  return PickedFolder{path, true};
}

PickedFolder pickFolder(QWidget* owner, const QString& title) {
  return pickFolderWithInitial(owner, title, QString());
}

}  // namespace kestrova::gui
