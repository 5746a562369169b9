#pragma once
// Instants with nanosecond precision over the whole range of stored times (the zero time is
// 0001-01-01T00:00:00Z, which std::chrono's nanosecond clock cannot hold), and their text forms.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

struct Timestamp {
  static constexpr int64_t kZeroUnixSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  int64_t unixSeconds = kZeroUnixSeconds;
  int32_t nanos = 0;  // 0 to 999,999,999

  bool IsZero() const { return unixSeconds == kZeroUnixSeconds && nanos == 0; }
  static Timestamp Now();
  static Timestamp FromUnix(int64_t seconds, int64_t nanos);
  int64_t UnixMillis() const { return unixSeconds * 1000 + nanos / 1000000; }

  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// The instants that RFC 3339 text can hold in UTC: the years 0000 to 9999.
inline constexpr Timestamp kEarliestRFC3339Time{-62167219200, 0};
inline constexpr Timestamp kLatestRFC3339Time{253402300799, 999999999};
// `t`, or the nearest end of that range when it lies outside (a file system may record times
// beyond it).
inline Timestamp ClampToRFC3339(Timestamp t) {
  return t < kEarliestRFC3339Time ? kEarliestRFC3339Time
         : t > kLatestRFC3339Time ? kLatestRFC3339Time
                                  : t;
}

// A calendar date and wall-clock time, in UTC or shifted by a zone offset.
struct CivilTime {
  int64_t year;
  int month, day, hour, minute, second;
  int32_t nanos;
};
CivilTime ToCivil(Timestamp t, int64_t offsetSeconds = 0);

// RFC 3339 in UTC with as many fraction digits as needed (none for a whole second), "Z".
std::string FormatRFC3339(Timestamp t);
// Any RFC 3339 time ("Z" or a numeric offset, up to nine fraction digits) whose instant lies
// in the years 0000 to 9999 in UTC, so that FormatRFC3339 writes every time it reads.
Result<Timestamp> ParseRFC3339(std::string_view text);

// YYYYMMDD-hhmmss.mmm in UTC, milliseconds truncated.
std::string FormatSnapshotID(Timestamp t);
// The instant a snapshot ID names (to the millisecond); what follows its 19 characters is
// ignored.
Result<Timestamp> ParseSnapshotID(std::string_view id);

}  // namespace kestrova
