/*
 * Decides from the text alone whether a host means this computer, without looking up any name.
 */
#include "platform/http_address.h"

#include <charconv>

#include "base/text.h"

namespace kestrova::http {
namespace {

bool IsLoopbackIPv4(std::string_view host) {
  int octets[4];
  const char* at = host.data();
  const char* end = host.data() + host.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return false;
      ++at;
    }
    const auto [next, ec] = std::from_chars(at, end, octets[i]);
    // from_chars accepts a minus sign, hence the check below zero.
    if (ec != std::errc() || next == at || octets[i] < 0 || octets[i] > 255) return false;
    at = next;
  }
  // Leftover text fails, as in "127.0.0.1.5".
  return at == end && octets[0] == 127;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  return EqualFold(host, "localhost") || host == "[::1]" || IsLoopbackIPv4(host);
}

}  // namespace kestrova::http
