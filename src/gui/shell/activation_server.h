#pragma once
// Listens on the per-user activation socket, where a second start of the program asks the
// running one to bring its window forward.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "base/error.h"

namespace kestrova::gui {

class ActivationServer : public QObject {
  Q_OBJECT

 public:
  explicit ActivationServer(QObject* parent = nullptr);
  ~ActivationServer() override;

  // Starts listening; the caller holds the single-instance lock, so a socket file left by a
  // crashed instance is stale and replaced.
  Status Listen();

 signals:
  // A second start asks for the window; it is answered once the connected slots returned.
  void ActivationRequested();

 private:
  void onNewConnection();

  QLocalServer server_;
  QString path_;
};

}  // namespace kestrova::gui
