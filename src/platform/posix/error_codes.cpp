/*
 * Recognizes an exceeded disk quota by EDQUOT in the generic category.
 */
#include "platform/error_codes.h"

#include <cerrno>

namespace kestrova::platform {

bool IsQuotaExceeded(std::error_code code) {
  return code == std::error_code(EDQUOT, std::generic_category());
}

}  // namespace kestrova::platform
