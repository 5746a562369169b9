#pragma once
// Watches the project table's viewport: a right press makes the row under it current before
// the context menu opens, and folders dragged from a file manager are taken as new projects.

#include <QObject>
#include <QStringList>

class QTableView;

namespace kestrova::gui {

class ProjectTableEvents : public QObject {
  Q_OBJECT

 public:
  // Installs itself on `table`'s viewport and lets it accept drops.
  explicit ProjectTableEvents(QTableView& table);

 signals:
  // The dropped local paths in drop order, and how many dropped items were not local files.
  void Dropped(const QStringList& localPaths, int nonLocalCount);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableView& table;
};

}  // namespace kestrova::gui
