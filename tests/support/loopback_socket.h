#pragma once
// TCP sockets on 127.0.0.1 for the tests' servers: the part of them that differs per system.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrova::testing {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A socket listening on a free port of 127.0.0.1, its port in `port`; the test process aborts
// when there is no loopback interface to listen on.
Socket ListenOnLoopback(int& port);
// A connection that arrived within `wait`, or kNoSocket.
Socket AcceptWithin(Socket listener, std::chrono::milliseconds wait);
// Bytes sent or received; 0 or less when the peer went away or the call failed.
long SendSome(Socket socket, std::string_view data);
long ReceiveSome(Socket socket, char* buffer, size_t size);
void CloseSocket(Socket socket);

// A port of 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

}  // namespace kestrova::testing
