#pragma once
// What the HTTP clients of every platform decide alike about an address.
#include <string_view>

namespace kestrova::http {

// "localhost", "[::1]" or an IPv4 address in 127.0.0.0/8: plain http may go there.
bool IsLoopbackHost(std::string_view host);

}  // namespace kestrova::http
