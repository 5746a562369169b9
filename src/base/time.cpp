/*
 * Converts between instants, calendar fields and their two text forms. A Timestamp counts whole
 * seconds from the Unix epoch plus nanoseconds that are never negative, so times before 1970 rely
 * on division that rounds down. Both formatters get their fields from ToCivil. ParseSnapshotID
 * rewrites an ID as RFC 3339 text and hands it to ParseRFC3339, which does the checking of digits
 * and ranges for both.
 */
#include "base/time.h"

#include <chrono>
#include <fmt/format.h>

namespace kestrova {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Division rounding towards minus infinity, where C++ rounds towards zero. FloorDiv(-1, 86400) is
// 0 - 1 = -1, so the last second before 1970 falls on day -1. `b` must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Accepts exactly `count` digits, with no sign or blank, and leaves `out` untouched on failure.
// Callers ask for at most four digits, so the int cannot overflow.
bool ParseDigits(std::string_view text, size_t pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

}  // namespace

Timestamp Timestamp::Now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return FromUnix(0, ns);
}

// Carries whole seconds out of `nanos`, which may be negative or above a second: FromUnix(0, -1)
// gives second -1 and 999,999,999 nanoseconds. The seconds must be adjusted first, while `nanos`
// still holds its full value.
Timestamp Timestamp::FromUnix(int64_t seconds, int64_t nanos) {
  seconds += FloorDiv(nanos, 1000000000);
  nanos -= FloorDiv(nanos, 1000000000) * 1000000000;
  return Timestamp{seconds, static_cast<int32_t>(nanos)};
}

CivilTime ToCivil(Timestamp t, int64_t offsetSeconds) {
  const int64_t local = t.unixSeconds + offsetSeconds;
  const int64_t days = FloorDiv(local, kSecondsPerDay);
  // Lies in 0 to 86399 even for negative times, because `days` was rounded down: local = -1 gives
  // 86399, which is 23:59:59.
  const int64_t secondOfDay = local - days * kSecondsPerDay;
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  return CivilTime{static_cast<int>(ymd.year()),
                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())),
                   static_cast<int>(secondOfDay / 3600),
                   static_cast<int>(secondOfDay / 60 % 60),
                   static_cast<int>(secondOfDay % 60),
                   t.nanos};
}

std::string FormatRFC3339(Timestamp t) {
  const CivilTime c = ToCivil(t);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", c.year, c.month, c.day,
                                c.hour, c.minute, c.second);
  if (c.nanos != 0) {
    // Padded to nine digits so that leading zeros keep their place: 5,000,000 ns is "005000000"
    // and ends as ".005". The trimming loop stops because a nonzero value has a nonzero digit.
    std::string fraction = fmt::format("{:09d}", c.nanos);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  out += 'Z';
  return out;
}

Result<Timestamp> ParseRFC3339(std::string_view text) {
  const auto bad = [&] {
    return Fail(fmt::format("parsing time \"{}\": not an RFC 3339 time", text));
  };
  int year, month, day, hour, minute, second;
  // The order matters: the size test runs before any fixed index is read. Twenty characters are
  // the 19 of date and time plus at least a one-letter zone.
  if (!ParseDigits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
      !ParseDigits(text, 5, 2, month) || text[7] != '-' || !ParseDigits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't') || !ParseDigits(text, 11, 2, hour) ||
      text[13] != ':' || !ParseDigits(text, 14, 2, minute) || text[16] != ':' ||
      !ParseDigits(text, 17, 2, second)) {
    return bad();
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // ok() refuses days the month does not have, such as 30 February. A leap second written as 60 is
  // refused too.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return bad();

  size_t pos = 19;
  int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits after the ninth are read but dropped, so the fraction is cut, not rounded.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return bad();
    // Scales a short fraction to nanoseconds: ".25" gives 25 after two digits, and seven more tens
    // make 250,000,000.
    for (int d = digits; d < 9; ++d) nanos *= 10;
  }
  int64_t offset = 0;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int oh, om;
    // The digits parsed first prove that pos + 1 and pos + 2 exist; pos + 3 is tested before it is
    // read.
    if (!ParseDigits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !ParseDigits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
      return bad();
    }
    offset = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  // Nothing may follow the zone, not even a blank.
  if (pos != text.size()) return bad();

  const int64_t days = std::chrono::sys_days{ymd}.time_since_epoch().count();
  // The offset says how far local time is ahead of UTC, so it is subtracted:
  // 1970-01-02T00:00:00+01:00 is 86400 - 3600 = 82800 seconds.
  const Timestamp time = Timestamp::FromUnix(
      days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offset, nanos);
  // An offset can move a time of the years 0000 or 9999 out of them in UTC.
  if (ClampToRFC3339(time) != time) {
    return Fail(fmt::format("parsing time \"{}\": outside the years 0000 to 9999 in UTC", text));
  }
  return time;
}

std::string FormatSnapshotID(Timestamp t) {
  const CivilTime c = ToCivil(t);
  return fmt::format("{:04d}{:02d}{:02d}-{:02d}{:02d}{:02d}.{:03d}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, c.nanos / 1000000);
}

Result<Timestamp> ParseSnapshotID(std::string_view id) {
  // The ID's fields are those of RFC 3339 without separators; a numbered suffix may follow.
  constexpr size_t kLength = 19;  // YYYYMMDD-hhmmss.mmm
  // The length test protects the two index reads and the substr calls below. Whether the other
  // characters are digits is left to ParseRFC3339.
  if (id.size() < kLength || id[8] != '-' || id[15] != '.') {
    return Fail("not a snapshot ID: " + std::string(id));
  }
  // For example, 20240305-140709.042 becomes 2024-03-05T14:07:09.042Z.
  const std::string text = fmt::format("{}-{}-{}T{}:{}:{}.{}Z", id.substr(0, 4), id.substr(4, 2),
                                       id.substr(6, 2), id.substr(9, 2), id.substr(11, 2),
                                       id.substr(13, 2), id.substr(16, 3));
  auto parsed = ParseRFC3339(text);
  // Replaces the parser's message, which would quote the rewritten text instead of the ID the
  // caller passed.
  if (!parsed) return Fail("not a snapshot ID: " + std::string(id));
  return parsed;
}

}  // namespace kestrova
