#include "platform/console.h"

#include <unistd.h>

namespace kestrova::platform {

bool IsTerminal(std::FILE* stream) {
  const int fd = ::fileno(stream);
  return fd >= 0 && ::isatty(fd) == 1;
}

}  // namespace kestrova::platform
