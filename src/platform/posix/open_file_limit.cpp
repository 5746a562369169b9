/*
 * Caps how many descriptors this process may hold open.
 */
#include "platform/open_file_limit.h"

#include <sys/resource.h>

#include <cerrno>

#include "platform/posix/os_error.h"

namespace kestrova::platform {

bool CanLimitOpenFiles() { return true; }

Status LimitOpenFiles(uint64_t count) {
  // Soft and hard limit are set together, so an unprivileged process cannot raise the cap again.
  const rlimit descriptors{static_cast<rlim_t>(count), static_cast<rlim_t>(count)};
  if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0) return Fail(OsError(errno, "setrlimit"));
  return Ok();
}

}  // namespace kestrova::platform
