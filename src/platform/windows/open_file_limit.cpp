/*
 * Reports that open files cannot be limited and fails requests to do so.
 */
#include "platform/open_file_limit.h"

namespace kestrova::platform {

bool CanLimitOpenFiles() { return false; }

Status LimitOpenFiles(uint64_t /*count*/) {
  return Fail("Windows sets no limit on the files a process holds open");
}

}  // namespace kestrova::platform
