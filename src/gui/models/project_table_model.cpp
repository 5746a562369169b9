#include "gui/models/project_table_model.h"

#include <array>

namespace kestrova::gui {

projectRow projectRow::FromItem(const ProjectListItem& item) {
  return projectRow{.Name = item.Name,
                    .Status = item.Status,
                    .Root = item.Root,
                    .BackupDir = item.BackupDir,
                    .Snapshots = std::to_string(item.Snapshots),
                    .LastSnapshot = item.LastSnapshot.empty() ? "-" : item.LastSnapshot,
                    .Paused = item.Paused,
                    .Format = item.Format};
}

std::string projectTableModel::Value(int row, int column) const {
  const projectRow* item = Row(row);
  if (item == nullptr) return {};
  switch (column) {
    case 0: return item->Name;
    case 1: return item->Status;
    case 2: return item->Snapshots;
    case 3: return item->LastSnapshot;
    case 4: return item->Root;
    default: return {};
  }
}

void projectTableModel::Set(const std::vector<projectRow>& rows) {
  // Emptied first, so views drop their state for the old rows before the new ones arrive.
  if (!items.empty()) {
    beginResetModel();
    items.clear();
    endResetModel();
  }
  beginResetModel();
  items = rows;
  endResetModel();
}

const projectRow* projectTableModel::Row(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return &items[static_cast<size_t>(row)];
}

int projectTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int projectTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant projectTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return QString::fromStdString(Value(index.row(), index.column()));
}

QVariant projectTableModel::headerData(int section, Qt::Orientation orientation,
                                       int role) const {
  static const std::array<const char*, kColumnCount> kTitles = {"项目", "状态", "快照数",
                                                                "最近版本", "项目位置"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(kTitles[static_cast<size_t>(section)]);
}

}  // namespace kestrova::gui
