/*
 * Accepts local connections, reads one line from each, and emits a signal when that line is the
 * activation request. Listen must be called before anything can connect; after that, the event
 * loop drives the work.
 */
#include "gui/shell/activation_server.h"

#include <QLocalSocket>

#include "platform/single_instance.h"

namespace kestrova::gui {

ActivationServer::ActivationServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QLocalServer::newConnection, this, &ActivationServer::onNewConnection);
}

ActivationServer::~ActivationServer() {
  server_.close();  // also removes the socket file
}

Status ActivationServer::Listen() {
  path_ = QString::fromStdString(platform::ActivationSocketPath());
  // A leftover socket file would make listen fail.
  QLocalServer::removeServer(path_);
  // Must come before listen, which applies the option when it creates the socket; access is then
  // limited to the same user.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path_)) {
    return Fail("listen on " + path_.toStdString() + ": " + server_.errorString().toStdString());
  }
  return Ok();
}

void ActivationServer::onNewConnection() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      // The request may arrive in pieces, so an incomplete line waits for the next readyRead.
      if (!client->canReadLine()) return;
      const QByteArray line = client->readLine();
      if (line == QByteArray::fromStdString(std::string(platform::kActivateRequest))) {
        emit ActivationRequested();
        client->write(QByteArray::fromStdString(std::string(platform::kActivatedReply)));
        client->flush();
      }
      // Pending reply bytes are still sent before the connection closes, and the disconnected
      // signal then deletes the client.
      client->disconnectFromServer();
    });
  }
}

}  // namespace kestrova::gui
