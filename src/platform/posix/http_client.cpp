/*
 * Performs one HTTP request per call through libcurl, over https or, for this computer, plain
 * http. Perform puts the address through AllowedScheme, then sets up a fresh handle and a Transfer
 * on its own stack. While the transfer runs, OnHeader and OnBody keep their findings in that
 * Transfer and pass the body to the caller's sink. OnBody stops a transfer by returning 0 and
 * leaves the reason behind, from which TransferError makes the message.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "base/text.h"
#include "platform/http_address.h"
#include "platform/http_transfer.h"

namespace kestrova::http {
namespace {

// These deleters let unique_ptr release each libcurl object with the function that belongs to it,
// on early returns too.
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlPartDeleter {
  void operator()(char* part) const { curl_free(part); }
};
struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Gives nullopt both for a part the address lacks and for one that cannot be decoded. The text is
// copied because `part` frees libcurl's buffer on return.
std::optional<std::string> UrlPart(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlPartDeleter> part(raw);
  return std::string(raw);
}

Result<std::unique_ptr<CURLU, CurlUrlDeleter>> ParseUrl(const std::string& text) {
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  if (!url) return Fail("out of memory");
  // Flags of 0 demand a scheme in the text, so a bare host name is refused, as is a scheme libcurl
  // does not know.
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return Fail("invalid address: " + text);
  }
  return url;
}

// The address's scheme once it passed CheckAddress: "https", or "http" to this computer.
Result<std::string> AllowedScheme(std::string_view text) {
  const std::string owned(text);
  TRY_ASSIGN(const auto url, ParseUrl(owned));
  const std::string scheme = ToLower(UrlPart(url.get(), CURLUPART_SCHEME).value_or(""));
  const std::string host = UrlPart(url.get(), CURLUPART_HOST).value_or("");
  if (scheme == "https") return scheme;
  if (scheme == "http" && IsLoopbackHost(host)) return scheme;
  if (scheme == "http") {
    return Fail("refused insecure address " + owned + ": only https is allowed");
  }
  return Fail("refused address " + owned + ": only https is allowed");
}

// Not every libcurl build allows curl_global_init from several threads at once. call_once lets one
// thread run it while others that arrive meanwhile wait.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const std::function<Status(std::string_view)>* sink = nullptr;
  bool onlySuccessBody = false;  // drop the body of a reply other than 200
  int64_t maxBodyBytes = 0;
  int64_t received = 0;
  bool tooLarge = false;
  std::optional<Error> sinkError;
  std::string statusLine;  // of the last response: redirects come first
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // A line starting with HTTP/ opens a new response, so the status line of a redirect is
  // overwritten by that of the reply after it.
  if (line.starts_with("HTTP/")) transfer->statusLine = std::string(TrimSpace(line));
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Counted before the body is dropped or passed on, so a skipped error page uses up the limit
  // too. With a limit of 10 bytes, the tenth still passes and the eleventh ends the transfer.
  transfer->received += static_cast<int64_t>(n);
  if (transfer->received > transfer->maxBodyBytes) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer
  }
  if (transfer->onlySuccessBody) {
    long code = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
    // Claiming the bytes as used lets the transfer finish normally, so Perform can still report
    // the code.
    if (code != 200) return n;
  }
  if (Status status = (*transfer->sink)(std::string_view(data, n)); !status) {
    // Returning 0 makes libcurl report a mere write error, so the sink's own error is kept for
    // TransferError.
    transfer->sinkError = status.error();
    return 0;
  }
  return n;
}

// "404 Not Found" from "HTTP/1.1 404 Not Found"; "200" from "HTTP/2 200".
std::string StatusText(std::string_view statusLine, long code) {
  // The number comes from `code` and only the phrase from the line, so an empty line still gives a
  // usable text.
  const size_t codeStart = statusLine.find(' ');
  if (codeStart != std::string_view::npos) {
    const std::string_view rest = statusLine.substr(codeStart + 1);
    const size_t phraseStart = rest.find(' ');
    if (phraseStart != std::string_view::npos) {
      const std::string_view phrase = TrimSpace(rest.substr(phraseStart + 1));
      if (!phrase.empty()) return fmt::format("{} {}", code, phrase);
    }
  }
  return std::to_string(code);
}

// The order matters: a failed sink and an oversized body both reach libcurl as a write error, so
// the Transfer is asked before `rc`. A timeout is then split into a missed deadline, a stall and a
// slow transfer.
Error TransferError(CURLcode rc, const Transfer& transfer, const char* detail,
                    const Limits& limits, std::chrono::steady_clock::duration elapsed) {
  if (transfer.sinkError) return *transfer.sinkError;
  // libcurl's own code covers a length announced above the limit; tooLarge covers bytes counted as
  // they arrive.
  if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    return Error(fmt::format("reply larger than {} bytes refused", limits.maxBodyBytes));
  }
  // The first address has already passed AllowedScheme, so a refused protocol is put down to a
  // redirect.
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) return Error("refused redirect to an address that is not https");
  // libcurl times in whole milliseconds and may end a moment before our clock reaches the
  // deadline; a slow transfer given up that close to it has met both limits.
  constexpr auto kTimerSlack = std::chrono::milliseconds(50);
  // With a deadline of 60 seconds, a timeout after 59.96 counts as the deadline, since the slack
  // brings it to 60.01; one after 30 goes on to the checks below.
  if (rc == CURLE_OPERATION_TIMEDOUT && elapsed + kTimerSlack >= limits.deadline) {
    return Error(fmt::format("transfer not done within {} seconds", limits.deadline.count()));
  }
  if (rc == CURLE_OPERATION_TIMEDOUT && limits.minBytesPerSecond <= 1) {
    return Error(fmt::format("transfer stalled: nothing received for {} seconds",
                             limits.stallTime.count()));
  }
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    return Error(fmt::format("transfer too slow: less than {} bytes a second for {} seconds",
                             limits.minBytesPerSecond, limits.stallTime.count()));
  }
  // libcurl does not fill `detail` for every failure; its general text for the code serves then.
  return Error(detail[0] != '\0' ? std::string(TrimSpace(detail)) : curl_easy_strerror(rc));
}

}  // namespace

// Blocks until the reply is complete or a limit ends it. Without a `form` it sends a GET and
// `sink` sees the body only of a 200 reply; with one it sends a POST and passes on the body
// whatever the code. A 404 is not a failure here: the caller finds it in Response::code.
Result<Response> Perform(const std::string& url, const std::string* form,
                         const std::function<Status(std::string_view)>& sink,
                         const Limits& limits) {
  TRY_ASSIGN(const std::string scheme, AllowedScheme(url));
  GlobalInit();
  const std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
  if (!easy) return Fail("start request: out of memory");
  CURL* e = easy.get();
  Transfer transfer{.easy = e,
                    .sink = &sink,
                    .onlySuccessBody = form == nullptr,
                    .maxBodyBytes = limits.maxBodyBytes};
  char detail[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, CurlListDeleter> headers;

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  // Even a request that starts with http on this computer may be redirected only to https.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // called from worker threads
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
  // The two speed options work as a pair: libcurl gives up once the rate stays below the limit for
  // stallTime. The same time bounds connecting, while the deadline bounds the whole request with
  // its redirects.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.minBytesPerSecond));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTime.count()));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.stallTime.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(limits.deadline.count()));
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Kestrova");
  // A request to this computer never goes through a proxy from the environment.
  if (scheme == "http") curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  if (form != nullptr) {
    headers.reset(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer without copying the text, so `form` must stay unchanged until the
    // transfer ends. The explicit size allows NUL bytes in it.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, form->c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
  }

  const auto started = std::chrono::steady_clock::now();
  const CURLcode rc = curl_easy_perform(e);
  if (rc != CURLE_OK) {
    return Fail(TransferError(rc, transfer, detail, limits,
                              std::chrono::steady_clock::now() - started));
  }
  long code = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
  // Stays -1 when the server announced no length.
  curl_off_t length = -1;
  curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return Response{.code = static_cast<int>(code),
                  .status = StatusText(transfer.statusLine, code),
                  .contentLength = static_cast<int64_t>(length)};
}

// Applies the check that Perform makes first, so an address can be refused before a request is
// started.
Status CheckAddress(std::string_view url) {
  TRY(AllowedScheme(url));
  return Ok();
}

Result<std::string> DecodedPath(std::string_view text) {
  TRY_ASSIGN(const auto url, ParseUrl(std::string(text)));
  // Percent escapes are decoded, so /a%20b gives "/a b". libcurl refuses to decode control bytes,
  // and such a path counts as an invalid address.
  std::optional<std::string> path = UrlPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
  if (!path) return Fail("invalid address: " + std::string(text));
  return std::move(*path);
}

}  // namespace kestrova::http
