/*
 * Serves snapshot summaries to Qt views as a flat, read-only table. Set swaps in a new list under
 * a model reset, and views then ask data for cells, which Value formats on demand from the stored
 * summary. Rows keep the order in which the caller passed them, since nothing here sorts.
 */
#include "gui/models/snapshot_list_model.h"

#include <fmt/format.h>

#include <array>

#include "gui/models/file_history_text.h"

namespace kestrova::gui {

std::string snapshotListModel::Value(int row, int column) const {
  const SnapshotSummaryView* item = Row(row);
  if (item == nullptr) return {};
  switch (column) {
    case 0: return item->ID;
    case 1: return item->CreatedAt;
    case 2: return item->Reason;
    case 3: {
      std::string summary = fmt::format("文件 {} / 新增 {} / 变更 {} / 删除 {}", item->FileCount,
                                        item->AddedCount, item->ChangedCount, item->DeletedCount);
      // A version kept before a mass loss says why it stays.
      if (item->LostAfter > 0) {
        // The notice goes in front so that it stays visible when the column is too narrow for the
        // whole text. With LostAfter at 120, the cell begins with the pin and the loss of 120
        // files, followed by the usual counts.
        summary = fmt::format("📌 下一版本丢失 {} 个文件，已自动保留 · {}", item->LostAfter, summary);
      }
      return summary;
    }
    case 4: return gitContextText(item->Git).toStdString();
    default: return {};
  }
}

void snapshotListModel::Set(std::vector<SnapshotSummaryView> rows) {
  beginResetModel();
  // Pointers from Row refer into the old list and must not be kept across this call.
  items = std::move(rows);
  endResetModel();
}

const SnapshotSummaryView* snapshotListModel::Row(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return &items[static_cast<size_t>(row)];
}

int snapshotListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int snapshotListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant snapshotListModel::data(const QModelIndex& index, int role) const {
  // Display and tooltip share one text, which lets the long summary be read without widening its
  // column.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return QString::fromStdString(Value(index.row(), index.column()));
}

QVariant snapshotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const std::array<const char*, kColumnCount> kTitles = {"快照 ID", "生成时间", "触发原因",
                                                                "摘要", "Git 状态"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(kTitles[static_cast<size_t>(section)]);
}

}  // namespace kestrova::gui
