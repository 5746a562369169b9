#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>

#include "base/text.h"

namespace kestrova::testing {
namespace {

// False when the client went away: there is nothing more to tell it.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads the request head and as many body bytes as Content-Length says.
bool ReadRequest(int fd, HttpTestServer::Request& request) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  const std::string head = data.substr(0, headEnd);
  std::string body = data.substr(headEnd + 4);
  size_t contentLength = 0;
  size_t lineStart = 0;
  for (bool first = true; lineStart < head.size(); first = false) {
    size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string_view line(head.data() + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      const size_t space = line.find(' ');
      request.method = std::string(line.substr(0, space));
      const std::string_view rest = line.substr(space + 1);
      request.path = std::string(rest.substr(0, rest.find(' ')));
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimSpace(line.substr(colon + 1));
    if (EqualFold(name, "content-length")) contentLength = std::stoul(std::string(value));
    if (EqualFold(name, "content-type")) request.contentType = std::string(value);
  }
  while (body.size() < contentLength) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    body.append(buffer, static_cast<size_t>(n));
  }
  request.body = body.substr(0, contentLength);
  return true;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    std::abort();  // a test machine without a loopback interface cannot run these tests
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  (void)::write(stopPipe_[1], "x", 1);
  thread_.join();
  ::close(listener_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string HttpTestServer::BaseURL() const { return fmt::format("http://127.0.0.1:{}", port_); }

void HttpTestServer::SetReply(const std::string& path, Reply reply) {
  const std::lock_guard lock(mu_);
  replies_[path] = std::move(reply);
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
  const std::lock_guard lock(mu_);
  return requests_;
}

void HttpTestServer::Serve() {
  for (;;) {
    pollfd waits[2] = {{.fd = listener_, .events = POLLIN, .revents = 0},
                       {.fd = stopPipe_[0], .events = POLLIN, .revents = 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void HttpTestServer::Answer(int connection) {
  Request request;
  if (!ReadRequest(connection, request)) return;
  Reply reply{.status = "404 Not Found", .body = "not found"};
  {
    const std::lock_guard lock(mu_);
    requests_.push_back(request);
    if (auto found = replies_.find(request.path); found != replies_.end()) reply = found->second;
  }
  const int64_t length = reply.announcedLength >= 0 ? reply.announcedLength
                                                    : static_cast<int64_t>(reply.body.size());
  std::string head = fmt::format("HTTP/1.1 {}\r\nConnection: close\r\n", reply.status);
  if (!reply.lengthUnknown) head += fmt::format("Content-Length: {}\r\n", length);
  for (const auto& [name, value] : reply.headers) head += fmt::format("{}: {}\r\n", name, value);
  head += "\r\n";
  if (!SendAll(connection, head)) return;
  if (reply.stall) {
    (void)PauseUnlessStopped(std::chrono::milliseconds(-1));
    return;
  }
  if (reply.dripPause.count() == 0) {
    SendAll(connection, reply.body);
    return;
  }
  constexpr size_t kDripBytes = 2;
  for (size_t at = 0; at < reply.body.size(); at += kDripBytes) {
    if (!SendAll(connection, std::string_view(reply.body).substr(at, kDripBytes)) ||
        !PauseUnlessStopped(reply.dripPause)) {
      return;
    }
  }
}

bool HttpTestServer::PauseUnlessStopped(std::chrono::milliseconds pause) const {
  pollfd stop{.fd = stopPipe_[0], .events = POLLIN, .revents = 0};
  return ::poll(&stop, 1, static_cast<int>(pause.count())) == 0;
}

}  // namespace kestrova::testing
