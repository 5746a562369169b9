/*
 * Gives tests TCP connections over the loopback interface through Winsock. ListenOnLoopback starts
 * Winsock, so it or FreeLoopbackPort has to come before the other calls, which work on the sockets
 * that ListenOnLoopback and AcceptWithin return.
 */
#include "support/loopback_socket.h"

#include <winsock2.h>

#include <cstdlib>
#include <mutex>

namespace kestrova::testing {
namespace {

void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) std::abort();
  });
}

SOCKET AsSocket(Socket socket) { return static_cast<SOCKET>(socket); }

}  // namespace

Socket ListenOnLoopback(int& port) {
  StartWinsock();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero, so bind picks a free port; getsockname then writes the chosen one into
  // address.
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::abort();  // a test machine without a loopback interface cannot run these tests
  }
  port = ntohs(address.sin_port);
  return static_cast<Socket>(listener);
}

Socket AcceptWithin(Socket listener, std::chrono::milliseconds wait) {
  WSAPOLLFD entry{.fd = AsSocket(listener), .events = POLLRDNORM, .revents = 0};
  // Waiting here first keeps accept from blocking when nobody connects; a timeout and a poll error
  // both give kNoSocket.
  if (WSAPoll(&entry, 1, static_cast<int>(wait.count())) <= 0) return kNoSocket;
  const SOCKET connection = ::accept(AsSocket(listener), nullptr, nullptr);
  return connection == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(connection);
}

// Can send less than all of data: the result is the count sent, or -1 on error.
long SendSome(Socket socket, std::string_view data) {
  return ::send(AsSocket(socket), data.data(), static_cast<int>(data.size()), 0);
}

long ReceiveSome(Socket socket, char* buffer, size_t size) {
  return ::recv(AsSocket(socket), buffer, static_cast<int>(size), 0);
}

void CloseSocket(Socket socket) { ::closesocket(AsSocket(socket)); }

int FreeLoopbackPort() {
  int port = 0;
  // The listener is closed so that the caller can bind the port; nothing reserves it in between.
  CloseSocket(ListenOnLoopback(port));
  return port;
}

}  // namespace kestrova::testing
