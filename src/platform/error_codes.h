#pragma once
// What an error code of this system means where the C++ conditions have no name for it.
#include <system_error>

namespace kestrova::platform {

// The user's disk quota is used up (as good as a full disk to them).
bool IsQuotaExceeded(std::error_code code);

}  // namespace kestrova::platform
