#pragma once
// The version list of the snapshots dialog: one row per snapshot, newest first.

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

class snapshotListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 5;
  static constexpr int kColumnWidths[kColumnCount] = {160, 145, 95, 220, 190};

  using QAbstractTableModel::QAbstractTableModel;

  int RowCount() const { return static_cast<int>(items.size()); }
  // The cell's text; empty for a row or column that does not exist.
  std::string Value(int row, int column) const;
  void Set(std::vector<SnapshotSummaryView> rows);
  const SnapshotSummaryView* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<SnapshotSummaryView> items;
};

}  // namespace kestrova::gui
