/*
 * Serves HTTP on a thread of its own, one connection at a time: Serve accepts, Answer reads the
 * request, records it, looks up the reply for its path and sends it, and the connection is closed.
 * The test's thread sets replies and reads the recorded requests meanwhile, so both lists are used
 * under mu_. The stop flag shares that mutex, and its condition variable cuts short the pauses
 * between accepts, in a drip and in a stall.
 */
#include "support/http_test_server.h"

#include <fmt/format.h>

#include "base/text.h"

namespace kestrova::testing {
namespace {

// False when the client went away: there is nothing more to tell it.
bool SendAll(Socket socket, std::string_view data) {
  // One send may take only part of the data, so the rest is offered again until none is left.
  while (!data.empty()) {
    const long n = SendSome(socket, data);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads the request head and as many body bytes as Content-Length says.
bool ReadRequest(Socket socket, HttpTestServer::Request& request) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  // Searches everything received so far, so an end mark split between two reads is still found.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = ReceiveSome(socket, buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  const std::string head = data.substr(0, headEnd);
  // The read that completed the head may have brought part of the body along; the 4 skips the
  // blank line's "\r\n\r\n".
  std::string body = data.substr(headEnd + 4);
  size_t contentLength = 0;
  size_t lineStart = 0;
  for (bool first = true; lineStart < head.size(); first = false) {
    size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string_view line(head.data() + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    // "GET /latest HTTP/1.1" gives the method "GET" and the path "/latest".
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
    const long n = ReceiveSome(socket, buffer, sizeof buffer);
    if (n <= 0) return false;
    body.append(buffer, static_cast<size_t>(n));
  }
  // Without a Content-Length the body is empty, even if bytes followed the head.
  request.body = body.substr(0, contentLength);
  return true;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  listener_ = ListenOnLoopback(port_);
  // Started last, since Serve uses the listener from its first turn on.
  thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  {
    const std::lock_guard lock(mu_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // The listener is closed only after the join, because the thread may still be accepting on it.
  thread_.join();
  CloseSocket(listener_);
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
  // Connections are looked for in short turns, so that a stop is seen soon.
  while (PauseUnlessStopped(std::chrono::milliseconds(0))) {
    const Socket connection = AcceptWithin(listener_, std::chrono::milliseconds(50));
    if (connection == kNoSocket) continue;
    Answer(connection);
    CloseSocket(connection);
  }
}

void HttpTestServer::Answer(Socket connection) {
  Request request;
  if (!ReadRequest(connection, request)) return;
  Reply reply{.status = "404 Not Found", .body = "not found"};
  {
    const std::lock_guard lock(mu_);
    // Recorded before any reply goes out, so a client that has its answer finds its request in
    // Requests().
    requests_.push_back(request);
    // Copied, so that the lock is not held while the reply is sent, stalls or drips.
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
  // A body of 10 bytes with a pause of 100 ms goes out in five pieces over about half a second.
  for (size_t at = 0; at < reply.body.size(); at += kDripBytes) {
    if (!SendAll(connection, std::string_view(reply.body).substr(at, kDripBytes)) ||
        !PauseUnlessStopped(reply.dripPause)) {
      return;
    }
  }
}

bool HttpTestServer::PauseUnlessStopped(std::chrono::milliseconds pause) const {
  std::unique_lock lock(mu_);
  if (pause.count() < 0) {
    stopped_.wait(lock, [this] { return stopping_; });
    return false;
  }
  // The wait gives up mu_ meanwhile and yields true once stopping_ is set, hence the negation. A
  // pause of zero just asks whether the server is stopping.
  return !stopped_.wait_for(lock, pause, [this] { return stopping_; });
}

}  // namespace kestrova::testing
