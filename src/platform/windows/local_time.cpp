/*
 * Works out the local offset by expressing one instant as UTC ticks, letting Windows turn it into
 * local calendar time, and subtracting the two tick counts.
 */
#include "platform/local_time.h"

#include <windows.h>

namespace kestrova::platform {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;                 // FILETIME counts 100 ns
constexpr int64_t kUnixEpochInFileTimeSeconds = 11'644'473'600;  // 1601-01-01 to 1970-01-01

FILETIME ToFileTime(int64_t ticks) {
  return FILETIME{.dwLowDateTime = static_cast<DWORD>(ticks),
                  .dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

int64_t TicksOf(const FILETIME& time) {
  return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

}  // namespace

// The zone's rules for the year of `t` (summer time included), as the system keeps them.
int64_t LocalOffsetSeconds(Timestamp t) {
  const int64_t seconds = t.unixSeconds + kUnixEpochInFileTimeSeconds;
  // Rejects instants before 1601 and those whose product with kTicksPerSecond would overflow; 0,
  // the offset of UTC, also stands for failure.
  if (seconds < 0 || seconds > INT64_MAX / kTicksPerSecond) return 0;
  const FILETIME utc = ToFileTime(seconds * kTicksPerSecond);
  SYSTEMTIME utcCalendar{};
  SYSTEMTIME localCalendar{};
  FILETIME local{};
  if (!FileTimeToSystemTime(&utc, &utcCalendar) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcCalendar, &localCalendar) ||
      !SystemTimeToFileTime(&localCalendar, &local)) {
    return 0;
  }
  // Positive east of UTC: a zone two hours ahead differs by 72,000,000,000 ticks, which gives 7200
  // seconds.
  return (TicksOf(local) - TicksOf(utc)) / kTicksPerSecond;
}

bool FollowsTzVariable() { return false; }

}  // namespace kestrova::platform
