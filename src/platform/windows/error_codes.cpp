#include "platform/error_codes.h"

#include <windows.h>

namespace kestrova::platform {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers leave out.
constexpr DWORD kDiskQuotaExceeded = 1295;

bool IsQuotaExceeded(std::error_code code) {
  return code == std::error_code(kDiskQuotaExceeded, std::system_category());
}

}  // namespace kestrova::platform
