#pragma once
// Asks how many of a project's newest snapshots to keep; the caller carries out the cleanup.

#include <QDialog>
#include <optional>

class QButtonGroup;

namespace kestrova::gui {

class SnapshotCleanupDialog : public QDialog {
  Q_OBJECT

 public:
  SnapshotCleanupDialog(QWidget* owner, const QString& projectName, int totalSnapshots);

  // The keep count the radio buttons show (0: remove all).
  int Mode() const;

 private:
  QButtonGroup* modes = nullptr;
};

// Runs the dialog modally; the keep count when "🧹 清理" was pressed, nothing when cancelled.
std::optional<int> showSnapshotCleanupDialog(QWidget* owner, const QString& projectName, int totalSnapshots);

}  // namespace kestrova::gui
