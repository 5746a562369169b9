/*
 * Asks for a file name to write through QFileDialog, or through a process-wide answerer while one
 * is set, whose result is returned as it is.
 */
#include "gui/shell/save_file_picker.h"

#include <QFileDialog>

namespace kestrova::gui {
namespace {

SaveFileAnswerer& answererSlot() {
  static SaveFileAnswerer answerer;
  return answerer;
}

}  // namespace

void SetSaveFileAnswerer(SaveFileAnswerer answerer) { answererSlot() = std::move(answerer); }

QString pickSaveFile(QWidget* owner, const QString& title, const QString& suggested) {
  if (const SaveFileAnswerer& answerer = answererSlot()) return answerer(title, suggested);
  return QFileDialog::getSaveFileName(owner, title, suggested);
}

}  // namespace kestrova::gui
