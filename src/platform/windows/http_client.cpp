#include "platform/http_client.h"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>

#include "base/text.h"
#include "platform/http_address.h"
#include "platform/http_transfer.h"
#include "platform/windows/wide_text.h"

namespace kestrova::http {
namespace {

using Clock = std::chrono::steady_clock;
using platform::windows::Narrow;
using platform::windows::Widen;

constexpr int kMaxRedirects = 10;
// WinHTTP times in whole milliseconds and may end a moment before our clock reaches the
// deadline; a slow transfer given up that close to it has met both limits.
constexpr auto kTimerSlack = std::chrono::milliseconds(50);

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// An address taken apart.
struct Address {
  bool https = false;
  std::string host;  // as written, an IPv6 address in brackets
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

// Stands for an IPv6 address in brackets while the address is taken apart: not every WinHTTP
// parses those (wine's does not).
constexpr std::wstring_view kIpv6Stand = L"ipv6-literal.invalid";

// `url` with the bracketed IPv6 host it may have replaced by kIpv6Stand; that host in `literal`.
std::wstring WithoutIpv6Literal(std::wstring url, std::wstring& literal) {
  const size_t authority = url.find(L"://");
  if (authority == std::wstring::npos || url.compare(authority + 3, 1, L"[") != 0) return url;
  const size_t close = url.find(L']', authority + 3);
  if (close == std::wstring::npos) return url;
  literal = url.substr(authority + 3, close + 1 - (authority + 3));
  return url.replace(authority + 3, literal.size(), kIpv6Stand);
}

// The scheme the text starts with ("ftp" of "ftp://..."), empty when it names none.
std::string SchemeOf(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return {};
  const std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return ToLower(scheme);
}

Result<Address> ParseUrl(std::string_view text) {
  std::wstring ipv6;
  const std::wstring wide = WithoutIpv6Literal(Widen(text), ipv6);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 ask for pointers into `wide`.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos ||
      !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    const std::string scheme = SchemeOf(text);
    if (!scheme.empty() && scheme != "http" && scheme != "https") {
      return Fail("refused address " + std::string(text) + ": only https is allowed");
    }
    return Fail("invalid address: " + std::string(text));
  }
  const std::wstring_view host(parts.lpszHostName, parts.dwHostNameLength);
  Address address{.https = parts.nScheme == INTERNET_SCHEME_HTTPS,
                  .host = Narrow(!ipv6.empty() && host == kIpv6Stand ? std::wstring_view(ipv6) : host),
                  .port = parts.nPort};
  if (address.host.empty()) return Fail("invalid address: " + std::string(text));
  address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
  address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return address;
}

// The address once it passed the rule: https, or http to this computer.
Result<Address> AllowedAddress(std::string_view text) {
  TRY_ASSIGN(Address address, ParseUrl(text));
  if (address.https || IsLoopbackHost(address.host)) return address;
  return Fail("refused insecure address " + std::string(text) + ": only https is allowed");
}

// Percent escapes decoded to their bytes; a '%' not followed by two hexadecimal digits stays.
std::string PercentDecoded(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 &&
        digit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string Origin(const Address& address) {
  return fmt::format("{}://{}:{}", address.https ? "https" : "http", address.host, address.port);
}

// The address a Location header leads to, seen from `base`.
std::string ResolveLocation(const Address& base, std::string_view location) {
  if (!SchemeOf(location).empty() && location.find("://") != std::string_view::npos) {
    return std::string(location);
  }
  if (location.starts_with("//")) return (base.https ? "https:" : "http:") + std::string(location);
  if (location.starts_with('/')) return Origin(base) + std::string(location);
  std::string path = Narrow(base.pathAndQuery);
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  return Origin(base) + path + std::string(location);
}

// The text of a WinHTTP error, as the library describes it.
std::string Describe(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(TrimSpace(Narrow({text, length})))
                                   : fmt::format("WinHTTP error {}", code);
  LocalFree(text);
  return message;
}

// One request's limits in time and size, and what has been received of it.
class Transfer {
 public:
  explicit Transfer(const Limits& limits)
      : limits_(limits), started_(Clock::now()), windowStart_(started_) {}

  const Limits& limits() const { return limits_; }

  // How long the next blocking step may take: the stall time, cut to the deadline.
  DWORD StepTime() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        started_ + limits_.deadline - Clock::now());
    const auto step = std::min<std::chrono::milliseconds>(left, limits_.stallTime);
    return static_cast<DWORD>(std::max<int64_t>(step.count(), 1));
  }

  // Sets the time limits of `request`'s next steps.
  void Arm(HINTERNET request) const {
    const int limit = static_cast<int>(StepTime());
    WinHttpSetTimeouts(request, limit, limit, limit, limit);
  }

  Error DeadlineError() const {
    return Error(fmt::format("transfer not done within {} seconds", limits_.deadline.count()));
  }
  Error TooLargeError() const {
    return Error(fmt::format("reply larger than {} bytes refused", limits_.maxBodyBytes));
  }
  Error SlowError() const {
    if (limits_.minBytesPerSecond <= 1) {
      return Error(fmt::format("transfer stalled: nothing received for {} seconds",
                               limits_.stallTime.count()));
    }
    return Error(fmt::format("transfer too slow: less than {} bytes a second for {} seconds",
                             limits_.minBytesPerSecond, limits_.stallTime.count()));
  }

  bool PastDeadline() const { return Clock::now() >= started_ + limits_.deadline; }

  // The error of a failed WinHTTP step named `step`.
  Error StepError(std::string_view step, DWORD code) const {
    switch (code) {
      case ERROR_WINHTTP_TIMEOUT:
      case WSAETIMEDOUT:  // wine's WinHTTP passes on the socket's own code
        if (Clock::now() - started_ + kTimerSlack >= limits_.deadline) return DeadlineError();
        return SlowError();
      case ERROR_WINHTTP_SECURE_FAILURE:
      case ERROR_WINHTTP_SECURE_INVALID_CA:
      case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      case ERROR_WINHTTP_SECURE_INVALID_CERT:
      case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return Error(fmt::format("server certificate not accepted: {}", Describe(code)));
      case ERROR_WINHTTP_CANNOT_CONNECT:
      case ERROR_WINHTTP_CONNECTION_ERROR:
        return Error(fmt::format("could not connect to the server ({}): {}", step,
                                 Describe(code)));
      default:
        return Error(fmt::format("{}: {}", step, Describe(code)));
    }
  }

  // Counts `n` bytes received; fails when the body grew too large or came too slowly over
  // the last stall time.
  Status Received(int64_t n) {
    received_ += n;
    if (received_ > limits_.maxBodyBytes) return Fail(TooLargeError());
    windowBytes_ += n;
    const auto now = Clock::now();
    const auto window = now - windowStart_;
    if (window >= limits_.stallTime) {
      const double seconds = std::chrono::duration<double>(window).count();
      if (static_cast<double>(windowBytes_) < static_cast<double>(limits_.minBytesPerSecond) * seconds) {
        return Fail(SlowError());
      }
      windowStart_ = now;
      windowBytes_ = 0;
    }
    if (PastDeadline()) return Fail(DeadlineError());
    return Ok();
  }
  int64_t received() const { return received_; }

 private:
  const Limits& limits_;
  Clock::time_point started_;
  Clock::time_point windowStart_;
  int64_t windowBytes_ = 0;
  int64_t received_ = 0;
};

std::optional<std::wstring> Header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

bool IsRedirect(DWORD code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// One hop: the request sent and its reply's head received.
struct Hop {
  Internet session;
  Internet connection;
  Internet request;
  DWORD code = 0;
};

Result<Hop> SendRequest(const Address& address, const std::string* form, Transfer& transfer) {
  Hop hop;
  // A request to this computer never goes through a proxy.
  const DWORD access = address.https ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY;
  hop.session.reset(WinHttpOpen(L"Kestrova", access, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
  if (!hop.session) return Fail(transfer.StepError("open session", GetLastError()));
  // An IPv6 address goes to WinHttpConnect without its brackets.
  std::string_view server = address.host;
  if (server.starts_with('[') && server.ends_with(']')) server = server.substr(1, server.size() - 2);
  hop.connection.reset(WinHttpConnect(hop.session.get(), Widen(server).c_str(), address.port, 0));
  if (!hop.connection) return Fail(transfer.StepError("connect", GetLastError()));
  hop.request.reset(WinHttpOpenRequest(
      hop.connection.get(), form != nullptr ? L"POST" : L"GET", address.pathAndQuery.c_str(),
      nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      address.https ? WINHTTP_FLAG_SECURE : 0));
  if (!hop.request) return Fail(transfer.StepError("open request", GetLastError()));
  HINTERNET request = hop.request.get();
  // Redirects are followed here, each checked to lead to https.
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
  transfer.Arm(request);
  const wchar_t* headers =
      form != nullptr ? L"Content-Type: application/x-www-form-urlencoded\r\n" : WINHTTP_NO_ADDITIONAL_HEADERS;
  void* body = form != nullptr ? const_cast<char*>(form->data()) : WINHTTP_NO_REQUEST_DATA;
  const DWORD bodySize = form != nullptr ? static_cast<DWORD>(form->size()) : 0;
  if (!WinHttpSendRequest(request, headers, static_cast<DWORD>(-1L), body, bodySize, bodySize, 0)) {
    return Fail(transfer.StepError("send request", GetLastError()));
  }
  transfer.Arm(request);
  if (!WinHttpReceiveResponse(request, nullptr)) {
    return Fail(transfer.StepError("receive reply", GetLastError()));
  }
  DWORD size = sizeof hop.code;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &hop.code, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return Fail(transfer.StepError("read reply status", GetLastError()));
  }
  return hop;
}

// Reads the reply's body into `sink` (when `deliver`), within the transfer's limits.
Status ReadBody(HINTERNET request, int64_t announced, bool deliver,
                const std::function<Status(std::string_view)>& sink, Transfer& transfer) {
  if (announced > transfer.limits().maxBodyBytes) return Fail(transfer.TooLargeError());
  std::string buffer;
  for (;;) {
    if (transfer.PastDeadline()) return Fail(transfer.DeadlineError());
    transfer.Arm(request);
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      return Fail(transfer.StepError("receive reply body", GetLastError()));
    }
    if (available == 0) break;
    buffer.resize(std::min<DWORD>(available, 64 * 1024));
    DWORD n = 0;
    if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &n)) {
      return Fail(transfer.StepError("receive reply body", GetLastError()));
    }
    if (n == 0) break;
    TRY(transfer.Received(n));
    if (deliver) TRY(sink(std::string_view(buffer.data(), n)));
  }
  if (announced >= 0 && transfer.received() < announced) {
    return Fail(fmt::format("transfer closed with {} bytes remaining to read",
                            announced - transfer.received()));
  }
  return Ok();
}

}  // namespace

Result<Response> Perform(const std::string& url, const std::string* form,
                         const std::function<Status(std::string_view)>& sink,
                         const Limits& limits) {
  TRY_ASSIGN(Address address, AllowedAddress(url));
  // A POST's reply body is wanted whatever its status, even after a redirect turned it into a
  // GET; a GET's only from a 200 reply.
  const bool anyBody = form != nullptr;
  Transfer transfer(limits);
  for (int redirects = 0;; ++redirects) {
    TRY_ASSIGN(const Hop hop, SendRequest(address, form, transfer));
    HINTERNET request = hop.request.get();
    const std::optional<std::wstring> location = Header(request, WINHTTP_QUERY_LOCATION);
    if (IsRedirect(hop.code) && location) {
      if (redirects == kMaxRedirects) {
        return Fail(fmt::format("too many redirects (more than {})", kMaxRedirects));
      }
      const std::string next = ResolveLocation(address, Narrow(*location));
      TRY_ASSIGN(address, ParseUrl(next));
      if (!address.https) return Fail("refused redirect to an address that is not https");
      // As browsers do: the body goes again only where the method must not change.
      if (hop.code != 307 && hop.code != 308) form = nullptr;
      continue;
    }
    int64_t announced = -1;
    if (const auto length = Header(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
      const std::string text(TrimSpace(Narrow(*length)));
      int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc() && end == text.data() + text.size() && value >= 0) announced = value;
    }
    TRY(ReadBody(request, announced, anyBody || hop.code == 200, sink, transfer));
    const std::string phrase =
        Narrow(Header(request, WINHTTP_QUERY_STATUS_TEXT).value_or(std::wstring()));
    const std::string_view trimmed = TrimSpace(phrase);
    return Response{.code = static_cast<int>(hop.code),
                    .status = trimmed.empty() ? std::to_string(hop.code)
                                              : fmt::format("{} {}", hop.code, trimmed),
                    .contentLength = announced};
  }
}

Status CheckAddress(std::string_view url) {
  TRY(AllowedAddress(url));
  return Ok();
}

Result<std::string> DecodedPath(std::string_view text) {
  TRY_ASSIGN(const Address address, ParseUrl(text));
  std::string path = Narrow(address.pathAndQuery);
  path = path.substr(0, path.find_first_of("?#"));
  return PercentDecoded(path);
}

}  // namespace kestrova::http
