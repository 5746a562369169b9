#pragma once
// Asks whether a project is really to be removed, and whether its backups go with it.

#include <QDialog>

class QCheckBox;

namespace kestrova::gui {

struct DeleteProjectChoice {
  bool removeBackups = false;
  bool confirmed = false;
};

class DeleteProjectDialog : public QDialog {
  Q_OBJECT

 public:
  DeleteProjectDialog(QWidget* owner, const QString& projectName);

  // The decision once the dialog has ended: both false unless "🗑 确认删除" was clicked.
  DeleteProjectChoice Choice() const { return choice; }

 private:
  QCheckBox* removeBackupsBox = nullptr;
  DeleteProjectChoice choice;
};

// Runs the dialog modally over `owner` and returns the decision.
DeleteProjectChoice showDeleteProjectDialog(QWidget* owner, const QString& projectName);

}  // namespace kestrova::gui
