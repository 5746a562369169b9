#pragma once
// The files that differ between two versions, or between a version and the project folder
// now, with their added and removed line counts; choosing one shows its comparison.

#include <QDialog>

#include "service/service_types.h"

class QTableView;

namespace kestrova::gui {

class DiffView;

class VersionCompareDialog : public QDialog {
  Q_OBJECT

 public:
  // `sides` names the two sides ("版本 A → 当前目录").
  VersionCompareDialog(QWidget* owner, const QString& projectName, const QString& sides,
                       Comparison comparison);

  void ShowFile(int row);

 private:
  const QString sides;
  const Comparison comparison;
  QTableView* fileTable = nullptr;
  DiffView* diffView = nullptr;
};

}  // namespace kestrova::gui
