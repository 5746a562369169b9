#pragma once
// The file list of one snapshot. Cells are made when a view asks for them, so a snapshot of
// a hundred thousand files shows at once.

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "gui/models/snapshot_text.h"

namespace kestrova::gui {

class snapshotFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 4;
  static constexpr int kColumnWidths[kColumnCount] = {420, 90, 150, 180};

  using QAbstractTableModel::QAbstractTableModel;

  int RowCount() const { return static_cast<int>(items.size()); }
  std::string Value(int row, int column) const;
  void Set(std::vector<snapshotFileRow> rows);
  const snapshotFileRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<snapshotFileRow> items;
};

}  // namespace kestrova::gui
