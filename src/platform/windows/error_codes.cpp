#include "platform/error_codes.h"

#include <windows.h>

namespace kestrova::platform {

bool IsQuotaExceeded(std::error_code code) {
  return code == std::error_code(ERROR_DISK_QUOTA_EXCEEDED, std::system_category());
}

}  // namespace kestrova::platform
