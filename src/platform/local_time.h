#pragma once
#include <cstdint>

#include "base/time.h"

namespace kestrova::platform {

// Offset of the local time zone from UTC at instant `t`, in seconds.
int64_t LocalOffsetSeconds(Timestamp t);

// Whether the TZ environment variable, with zone names such as "Asia/Shanghai", chooses the
// local time zone (POSIX); Windows takes it from the system's settings.
bool FollowsTzVariable();

// `t` as local calendar time.
inline CivilTime ToLocalCivil(Timestamp t) { return ToCivil(t, LocalOffsetSeconds(t)); }

}  // namespace kestrova::platform
