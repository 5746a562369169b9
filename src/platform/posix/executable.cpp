#include "platform/executable.h"

#include <unistd.h>

#include <vector>

#include "platform/posix/os_error.h"

namespace kestrova::platform {

Result<std::string> ExecutablePath() {
  constexpr const char* kSelf = "/proc/self/exe";
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(kSelf, buffer.data(), buffer.size());
    if (n < 0) return Fail(OsError(errno, "readlink", kSelf));
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

}  // namespace kestrova::platform
