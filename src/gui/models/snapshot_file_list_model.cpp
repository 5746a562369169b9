/*
 * Serves a snapshot's file rows to Qt views, each row holding texts that were formatted
 * beforehand. Set takes over the rows and resets the views, which then fetch single cells through
 * data, Value and Row. A cell request only copies one string, so its cost does not grow with the
 * number of files.
 */
#include "gui/models/snapshot_file_list_model.h"

#include <array>

namespace kestrova::gui {

std::string snapshotFileListModel::Value(int row, int column) const {
  const snapshotFileRow* item = Row(row);
  if (item == nullptr) return {};
  switch (column) {
    case 0: return item->RelPath;
    case 1: return item->Size;
    case 2: return item->ModTime;
    case 3: return item->Hash;
    default: return {};
  }
}

void snapshotFileListModel::Set(std::vector<snapshotFileRow> rows) {
  beginResetModel();
  // The move must stay between the two reset calls, as views may not read rows while they change.
  // It also ends the life of pointers handed out by Row.
  items = std::move(rows);
  endResetModel();
}

const snapshotFileRow* snapshotFileListModel::Row(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return &items[static_cast<size_t>(row)];
}

int snapshotFileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int snapshotFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant snapshotFileListModel::data(const QModelIndex& index, int role) const {
  // The tooltip repeats the cell text, so a path cut off by a narrow column can still be read in
  // full.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return QString::fromStdString(Value(index.row(), index.column()));
}

QVariant snapshotFileListModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  static const std::array<const char*, kColumnCount> kTitles = {"文件", "大小", "修改时间", "Hash"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(kTitles[static_cast<size_t>(section)]);
}

}  // namespace kestrova::gui
