#pragma once
// The HTTP requests of the self-update: a form POST and a streamed GET, over HTTPS with the
// server's certificate verified. Plain http is allowed only to this computer, and every
// redirect must lead to https. Bodies are capped in size, and a transfer that is too slow for
// a while or not done by its deadline is aborted, so no caller waits forever.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova::http {

struct Limits {
  int64_t maxBodyBytes = 0;
  // A transfer slower than this many bytes a second over `stallTime` (also while connecting)
  // fails: a server that drips its reply cannot hold the caller.
  int64_t minBytesPerSecond = 1;
  std::chrono::seconds stallTime{60};
  // The whole request, redirects included, fails when not done within this time.
  std::chrono::seconds deadline{600};
};

struct Response {
  int code = 0;
  // The code and the reason phrase ("404 Not Found"); the code alone when the server sent no
  // phrase.
  std::string status;
  // The body's length as the final reply announced it (Content-Length); -1 when it gave none.
  // A body that ended short of an announced length is a transfer error.
  int64_t contentLength = -1;
};

// Succeeds for an https address, and for a plain http one whose host is a loopback address
// (127.0.0.0/8, ::1) or "localhost"; every other address fails before anything is sent.
Status CheckAddress(std::string_view url);

// The address's path with its percent escapes decoded; an error when it is not an address.
Result<std::string> DecodedPath(std::string_view url);

// POSTs `form` (application/x-www-form-urlencoded) to `url`; the reply's body, whatever its
// status, goes to `body`. A transport failure is an error; an HTTP status is not.
Result<Response> PostForm(const std::string& url, std::string_view form, std::string& body,
                          const Limits& limits);

// GETs `url` and hands the body of a 200 reply to `sink` piece by piece (the body of any other
// reply is dropped). An error of `sink` ends the transfer and is returned.
Result<Response> Get(const std::string& url,
                     const std::function<Status(std::string_view)>& sink, const Limits& limits);

}  // namespace kestrova::http
