/*
 * Serves the project table to Qt views from a private copy of the rows. Set replaces the rows and
 * SetNow moves only the moment; both tell the views, which then come back through data to Value
 * and ToolTip. Those two build status and age texts on each request from the row and now_, so the
 * texts are as old as the last Set or SetNow. Row is the shared bounds check behind cell text,
 * tooltips and colours.
 */
#include "gui/models/project_table_model.h"

#include <QStringList>
#include <array>

#include "gui/models/project_row_text.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/selection_text.h"

namespace kestrova::gui {

projectRow projectRow::FromItem(const ProjectListItem& item) {
  return projectRow{.Name = item.Name,
                    .Status = item.Status,
                    .Root = item.Root,
                    .BackupDir = item.BackupDir,
                    .Snapshots = std::to_string(item.Snapshots),
                    .LastSnapshot = item.LastSnapshot.empty() ? "-" : item.LastSnapshot,
                    .LastSnapshotAt = item.LastSnapshotAt,
                    .Paused = item.Paused,
                    .Health = item.Health,
                    .Activity = item.Activity,
                    .Format = item.Format};
}

std::string projectTableModel::Value(int row, int column) const {
  const projectRow* item = Row(row);
  if (item == nullptr) return {};
  switch (column) {
    case 0: return item->Name;
    case 1:
      return projectStatusText(item->Status, item->Health, item->Activity, now_).toStdString();
    case 2: return item->Snapshots;
    case 3:
      // A version whose time cannot be read from its ID still shows, by its ID.
      if (item->LastSnapshotAt.IsZero()) return item->LastSnapshot;
      return recentVersionText(item->LastSnapshotAt, now_).toStdString();
    case 4: return item->Root;
    default: return {};
  }
}

std::string projectTableModel::ToolTip(int row, int column) const {
  const projectRow* item = Row(row);
  if (item == nullptr) return {};
  if (column == 1) {
    QStringList parts;
    // Both notes can apply at once and are then separated by a blank line. With neither, control
    // falls through to the plain cell text at the end.
    if (item->Health.Failing()) parts << healthToolTip(item->Health, now_);
    if (!item->Health.PossibleSecrets.empty()) {
      parts << possibleSecretsText(item->Health.PossibleSecrets) +
                   QStringLiteral("\n右键菜单中的“排除可能的密钥…”可以不再备份它们。");
    }
    if (!parts.empty()) return parts.join(QStringLiteral("\n\n")).toStdString();
  }
  // The cell shows a time and an age, so the tooltip is where the version's ID can be read.
  if (column == 3) return item->LastSnapshot;
  return Value(row, column);
}

void projectTableModel::SetNow(Timestamp now) {
  // Stored before the empty check, so the moment advances even when there is no cell to announce.
  now_ = now;
  if (items.empty()) return;
  // Columns 1 to 3 span the status and the newest version, the two that depend on the moment;
  // column 2 is included only because the range must be contiguous. Colours depend on health
  // alone, so their role is not announced.
  emit dataChanged(index(0, 1), index(RowCount() - 1, 3), {Qt::DisplayRole, Qt::ToolTipRole});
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
  // Set inside the reset, so views never pair the new rows with the previous moment.
  now_ = Timestamp::Now();
  endResetModel();
}

const projectRow* projectTableModel::Row(int row) const {
  // A negative row must be caught before the cast below, which would turn it into a huge index.
  // The returned pointer is good only until the next Set.
  if (row < 0 || row >= RowCount()) return nullptr;
  return &items[static_cast<size_t>(row)];
}

int projectTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : RowCount();
}

int projectTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant projectTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(Value(index.row(), index.column()));
    case Qt::ToolTipRole: return QString::fromStdString(ToolTip(index.row(), index.column()));
    case Qt::ForegroundRole: {
      const projectRow* item = Row(index.row());
      if (index.column() != 1 || item == nullptr) return {};
      // Failure outranks possible secrets when both hold. An empty QVariant leaves the view's own
      // colour in place.
      if (item->Health.Failing()) return colorDanger;
      if (!item->Health.PossibleSecrets.empty()) return colorWarning;
      return {};
    }
    default: return {};
  }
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
