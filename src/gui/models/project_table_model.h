#pragma once
// The rows of the main window's project table.

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

struct projectRow {
  std::string Name;
  std::string Status;
  std::string Root;
  std::string BackupDir;  // not shown; the backup folder of the project
  std::string Snapshots;
  std::string LastSnapshot;  // "-" when there is none
  bool Paused = false;
  int64_t Format = 0;  // the backup folder's repository format, 0 when unknown

  static projectRow FromItem(const ProjectListItem& item);
};

class projectTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 5;
  // Default widths of the columns at 96 DPI.
  static constexpr int kColumnWidths[kColumnCount] = {130, 98, 76, 180, 360};

  using QAbstractTableModel::QAbstractTableModel;

  int RowCount() const { return static_cast<int>(items.size()); }
  // The cell's text; empty for a column that does not exist.
  std::string Value(int row, int column) const;
  // Replaces every row (the model keeps its own copy).
  void Set(const std::vector<projectRow>& rows);
  const projectRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<projectRow> items;
};

}  // namespace kestrova::gui
