/*
 * Finds how far local time is from UTC at a given moment, daylight saving included.
 */
#include "platform/local_time.h"

#include <ctime>

namespace kestrova::platform {

int64_t LocalOffsetSeconds(Timestamp t) {
  const time_t seconds = static_cast<time_t>(t.unixSeconds);
  struct tm local;
  // A year too large for struct tm gives 0, the same as UTC.
  if (::localtime_r(&seconds, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

bool FollowsTzVariable() { return true; }

}  // namespace kestrova::platform
