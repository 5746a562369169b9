/*
 * Implements the tests' loopback sockets with POSIX calls, passing file descriptors as Socket
 * values. Sockets are opened close-on-exec, so programs a test starts do not inherit them and keep
 * a port or connection open.
 */
#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrova::testing {

Socket ListenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address leaves the port at 0, so bind lets the system choose a free one and getsockname
  // reads it back.
  socklen_t length = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::abort();  // a test machine without a loopback interface cannot run these tests
  }
  port = ntohs(address.sin_port);
  return listener;
}

Socket AcceptWithin(Socket listener, std::chrono::milliseconds wait) {
  pollfd entry{.fd = static_cast<int>(listener), .events = POLLIN, .revents = 0};
  // 0 means the time ran out and -1 that the call failed; both count as no connection.
  if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return kNoSocket;
  const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return connection < 0 ? kNoSocket : connection;
}

long SendSome(Socket socket, std::string_view data) {
  // With MSG_NOSIGNAL a peer that went away gives -1 instead of a SIGPIPE that would end the test
  // program.
  return ::send(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL);
}

long ReceiveSome(Socket socket, char* buffer, size_t size) {
  return ::recv(static_cast<int>(socket), buffer, size, 0);
}

void CloseSocket(Socket socket) { ::close(static_cast<int>(socket)); }

int FreeLoopbackPort() {
  int port = 0;
  // The port is released at once, so another process may take it before the caller does.
  CloseSocket(ListenOnLoopback(port));
  return port;
}

}  // namespace kestrova::testing
