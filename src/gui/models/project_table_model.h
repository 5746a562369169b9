#pragma once
// The rows of the main window's project table.

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

struct projectRow {
  std::string Name;
  std::string Status;  // the watch's status of the project
  std::string Root;
  std::string BackupDir;  // not shown; the backup folder of the project
  std::string Snapshots;
  std::string LastSnapshot;  // the newest version's ID; "-" when there is none
  Timestamp LastSnapshotAt;  // zero when there is none
  bool Paused = false;
  ProjectHealth Health;
  ProjectActivity Activity;
  int64_t Format = 1;  // the repository format its backup folder holds

  static projectRow FromItem(const ProjectListItem& item);
};

class projectTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 5;
  // Default widths of the columns at 96 DPI.
  static constexpr int kColumnWidths[kColumnCount] = {130, 160, 64, 170, 360};

  using QAbstractTableModel::QAbstractTableModel;

  int RowCount() const { return static_cast<int>(items.size()); }
  // The cell's text at the model's moment; empty for a column that does not exist.
  std::string Value(int row, int column) const;
  // The cell's tooltip: the version's ID, why the backups fail, else the text.
  std::string ToolTip(int row, int column) const;
  // Replaces every row (the model keeps its own copy); the moment becomes now.
  void Set(const std::vector<projectRow>& rows);
  // The moment the texts of age and waiting are shown for; their cells change.
  void SetNow(Timestamp now);
  const projectRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<projectRow> items;
  Timestamp now_ = Timestamp::Now();
};

}  // namespace kestrova::gui
