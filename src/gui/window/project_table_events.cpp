/*
 * Filters the events of the table's viewport before the table sees them. Right presses and drags
 * or drops carrying URLs are handled here and consumed; other events pass on untouched. A drop
 * changes no data itself: its paths leave through the Dropped signal.
 */
#include "gui/window/project_table_events.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QUrl>

namespace kestrova::gui {

ProjectTableEvents::ProjectTableEvents(QTableView& table) : QObject(&table), table(table) {
  table.setAcceptDrops(true);
  table.viewport()->setAcceptDrops(true);
  table.setDragDropMode(QAbstractItemView::DropOnly);
  table.viewport()->installEventFilter(this);
}

bool ProjectTableEvents::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::RightButton) return false;
      const QModelIndex index = table.indexAt(press->position().toPoint());
      // Outside the rows the current row stays as it was.
      if (index.isValid()) table.setCurrentIndex(index);
      // Consuming the press keeps the table's own press handling from changing the selection.
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Enter and move events both derive from QDropEvent, so one cast serves the two cases.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) return false;
      QStringList paths;
      int nonLocal = 0;
      for (const QUrl& url : drop->mimeData()->urls()) {
        if (url.isLocalFile()) {
          paths << url.toLocalFile();
        } else {
          ++nonLocal;
        }
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Emitted even without a local path: two dropped web links give an empty list and a count of
      // 2.
      emit Dropped(paths, nonLocal);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kestrova::gui
