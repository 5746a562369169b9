#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the update check and download: each path
// answers with a reply set by the test, every request is recorded, and a reply can be cut
// short, leave out its length, stall or drip to show what the client does then.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_socket.h"

namespace kestrova::testing {

class HttpTestServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
  };
  struct Reply {
    std::string status = "200 OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Announces this many body bytes but sends only `body` and closes: a transfer cut midway.
    int64_t announcedLength = -1;
    // Announces no length: the end of the body is the end of the connection.
    bool lengthUnknown = false;
    // Sends the headers and then nothing until the server stops.
    bool stall = false;
    // When set, the body goes out two bytes at a time with this pause after each piece.
    std::chrono::milliseconds dripPause{0};
  };

  // Listens on a free port of 127.0.0.1; a path without a reply answers 404 Not Found.
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string BaseURL() const;
  void SetReply(const std::string& path, Reply reply);
  std::vector<Request> Requests() const;

 private:
  void Serve();
  void Answer(Socket connection);
  // Waits `pause` (without limit when negative); false when the server stops meanwhile.
  bool PauseUnlessStopped(std::chrono::milliseconds pause) const;

  Socket listener_ = kNoSocket;
  int port_ = 0;
  mutable std::mutex mu_;
  bool stopping_ = false;  // guarded by mu_
  mutable std::condition_variable stopped_;
  std::map<std::string, Reply> replies_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace kestrova::testing
