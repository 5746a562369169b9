/*
 * Checks how instants turn into text and back: RFC 3339 in both directions, the limits of the
 * years it can write, civil time at an offset, and snapshot IDs. An instant is a number of seconds
 * and a nanosecond part, which FromUnix brings into one normal form; the comparisons in these
 * tests rest on that form. Parsed instants are mostly checked through the formatter and formatted
 * ones through the parser, so a change to one of the two shows up in the tests of the other.
 */
#include "base/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kestrova {
namespace {

TEST(TimeTest, FormatRFC3339TrimsTheFraction) {
  struct Case {
    Timestamp t;
    std::string text;
  };
  // Only trailing zeros of the fraction go: 42000000 ns is ".042" and 500000000 ns is ".5", and
  // with no nanoseconds the dot goes too. Nanoseconds count forward from the second even before
  // 1970, so second -1 with half a second is 23:59:59.5.
  const Case cases[] = {
      {Timestamp{}, "0001-01-01T00:00:00Z"},
      {Timestamp::FromUnix(0, 0), "1970-01-01T00:00:00Z"},
      {Timestamp::FromUnix(1741508130, 0), "2025-03-09T08:15:30Z"},
      {Timestamp::FromUnix(1741508130, 500000000), "2025-03-09T08:15:30.5Z"},
      {Timestamp::FromUnix(1741508130, 42000000), "2025-03-09T08:15:30.042Z"},
      {Timestamp::FromUnix(1741508130, 1000), "2025-03-09T08:15:30.000001Z"},
      {Timestamp::FromUnix(1741508130, 123456789), "2025-03-09T08:15:30.123456789Z"},
      {Timestamp::FromUnix(-1, 500000000), "1969-12-31T23:59:59.5Z"},
      {Timestamp::FromUnix(951782400, 0), "2000-02-29T00:00:00Z"},
      {Timestamp::FromUnix(253402300799, 999999999), "9999-12-31T23:59:59.999999999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRFC3339(c.t), c.text);
}

TEST(TimeTest, ParseRFC3339AcceptsOffsetsAndFractions) {
  struct Case {
    std::string text;
    std::string utc;  // FormatRFC3339 of the parsed instant
  };
  // The offset is subtracted to reach UTC: 16:15:30+08:00 and 02:45:30-05:30 are both 08:15:30Z,
  // and 00:30+01:00 falls on the day before. Digits after the ninth are cut off and not rounded.
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"2025-03-09T08:15:30Z", "2025-03-09T08:15:30Z"},
      {"2025-03-09t08:15:30z", "2025-03-09T08:15:30Z"},
      {"2025-03-09T16:15:30+08:00", "2025-03-09T08:15:30Z"},
      {"2025-03-09T02:45:30.25-05:30", "2025-03-09T08:15:30.25Z"},
      {"2025-03-09T00:30:00+01:00", "2025-03-08T23:30:00Z"},
      {"2025-03-09T08:15:30.100000000Z", "2025-03-09T08:15:30.1Z"},
      {"2025-03-09T08:15:30.1234567891Z", "2025-03-09T08:15:30.123456789Z"},
      {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t.has_value()) << c.text << ": " << t.error().Message();
    EXPECT_EQ(FormatRFC3339(*t), c.utc) << c.text;
  }
  // The first moment of the year 1 is the zero value of a Timestamp, so its text reads back as an
  // unset time.
  EXPECT_TRUE(ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
  EXPECT_EQ(*ParseRFC3339("1969-12-31T23:59:59.5Z"), Timestamp::FromUnix(-1, 500000000));
}

TEST(TimeTest, ParseRFC3339RejectsMalformedTimes) {
  // Each entry breaks one part of the form. Second 60 is among them, so a leap second is not
  // accepted, and an offset needs two digits each for hours and minutes.
  const std::string cases[] = {
      "",
      "2025-03-09",
      "2025-03-09T08:15:30",        // no zone
      "2025-03-09 08:15:30Z",       // blank instead of T
      "2025-13-09T08:15:30Z",       // month
      "2025-02-29T08:15:30Z",       // not a leap year
      "2025-03-09T24:00:00Z",
      "2025-03-09T08:60:00Z",
      "2025-03-09T08:15:60Z",
      "2025-03-09T08:15:30.Z",      // fraction without digits
      "2025-03-09T08:15:30+8:00",
      "2025-03-09T08:15:30+08",
      "2025-03-09T08:15:30+08:00x",
      "2025-03-09T08:15:30Zjunk",
      "25-03-09T08:15:30Z",
      "2025-3-9T8:15:30Z",
  };
  for (const auto& text : cases) {
    auto t = ParseRFC3339(text);
    ASSERT_FALSE(t.has_value()) << text;
    // Malformed input of every kind here gives the same message, which repeats the text but does
    // not say which part was wrong.
    EXPECT_EQ(t.error().Message(), "parsing time \"" + text + "\": not an RFC 3339 time");
  }
}

// Every time read must be written back as it was read: the writer has four digits for the year
// in UTC, and an offset can push a time of the years 0000 or 9999 out of them.
TEST(TimeTest, ParseRFC3339RefusesInstantsOutsideTheYearsItWrites) {
  // These are well formed and fail only once moved to UTC: 00:00:00+00:01 lies one minute before
  // the year 0000, and 23:30-00:30 is the first moment after 9999. Their message differs from that
  // for malformed text.
  for (const std::string text : {"0000-01-01T00:00:00+00:01", "0000-01-01T00:59:59.9+01:00",
                                 "9999-12-31T23:59:59.999999999-23:59",
                                 "9999-12-31T23:30:00-00:30"}) {
    auto t = ParseRFC3339(text);
    // The streamed text is evaluated only when the assertion fails, which is when the result does
    // hold a time to dereference.
    ASSERT_FALSE(t.has_value()) << text << " read as " << FormatRFC3339(*t);
    EXPECT_EQ(t.error().Message(),
              "parsing time \"" + text + "\": outside the years 0000 to 9999 in UTC");
  }
  // Both limits belong to the range. An offset may also lead exactly onto one: 01:00+01:00 is
  // midnight at the start of the year 0000.
  const struct {
    std::string text;
    Timestamp time;
  } ends[] = {
      {"0000-01-01T00:00:00Z", kEarliestRFC3339Time},
      {"0000-01-01T01:00:00+01:00", kEarliestRFC3339Time},
      {"9999-12-31T23:59:59.999999999Z", kLatestRFC3339Time},
      {"9999-12-31T22:59:59.999999999-01:00", kLatestRFC3339Time},
  };
  for (const auto& end : ends) {
    auto t = ParseRFC3339(end.text);
    ASSERT_TRUE(t.has_value()) << end.text << ": " << t.error().Message();
    EXPECT_EQ(*t, end.time) << end.text;
    auto back = ParseRFC3339(FormatRFC3339(*t));
    ASSERT_TRUE(back.has_value()) << end.text;
    EXPECT_EQ(*back, *t) << end.text;
  }
}

TEST(TimeTest, ClampToRFC3339KeepsTimesInTheYearsItWrites) {
  const Timestamp inside = Timestamp::FromUnix(1741508130, 5);
  EXPECT_EQ(ClampToRFC3339(inside), inside);
  EXPECT_EQ(ClampToRFC3339(kLatestRFC3339Time), kLatestRFC3339Time);
  // One second past the last second of 9999 is brought back to the latest time, its nanoseconds
  // included. The next line does the same for one nanosecond before the year 0000.
  EXPECT_EQ(ClampToRFC3339(Timestamp::FromUnix(253402300800, 0)), kLatestRFC3339Time);
  EXPECT_EQ(ClampToRFC3339(Timestamp::FromUnix(-62167219200, -1)), kEarliestRFC3339Time);
}

TEST(TimeTest, FormatThenParseRoundTrips) {
  for (const int64_t seconds : {int64_t{-62135596800}, int64_t{-1}, int64_t{0},
                                int64_t{1741508130}, int64_t{4102444800}}) {
    // No fraction, the smallest, the largest, and one whose trailing zeros the writer trims and
    // the parser has to fill in again.
    for (const int64_t nanos : {0, 1, 999999999, 120000000}) {
      const Timestamp t = Timestamp::FromUnix(seconds, nanos);
      auto back = ParseRFC3339(FormatRFC3339(t));
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, t) << FormatRFC3339(t);
    }
  }
}

TEST(TimeTest, FromUnixCarriesNanosIntoSeconds) {
  // The nanosecond part always ends up between 0 and 999999999, with the seconds rounded down:
  // -1500000000 ns is -2 s plus 500000000 ns. Without this, equal instants could compare as
  // different.
  EXPECT_EQ(Timestamp::FromUnix(10, -1), (Timestamp{9, 999999999}));
  EXPECT_EQ(Timestamp::FromUnix(10, 2500000000), (Timestamp{12, 500000000}));
  EXPECT_EQ(Timestamp::FromUnix(0, -1500000000), (Timestamp{-2, 500000000}));
  EXPECT_EQ(Timestamp::FromUnix(-1, 500000000).UnixMillis(), -500);
  // A default Timestamp is the year 1 and not the Unix epoch, so it sorts before second 0.
  EXPECT_LT(Timestamp{}, Timestamp::FromUnix(0, 0));
}

TEST(TimeTest, ToCivilShiftsByTheOffset) {
  const Timestamp t = Timestamp::FromUnix(1741508130, 42);  // 2025-03-09T08:15:30Z
  const CivilTime beijing = ToCivil(t, 8 * 3600);
  EXPECT_EQ(beijing.year, 2025);
  EXPECT_EQ(beijing.month, 3);
  EXPECT_EQ(beijing.day, 9);
  EXPECT_EQ(beijing.hour, 16);
  EXPECT_EQ(beijing.nanos, 42);
  // 08:15:30 less nine hours is 23:15:30 on the day before, so the shift must carry into the date.
  const CivilTime west = ToCivil(t, -9 * 3600);
  EXPECT_EQ(west.day, 8);
  EXPECT_EQ(west.hour, 23);
  EXPECT_EQ(west.minute, 15);
}

TEST(TimeTest, SnapshotIDsTruncateToMillisecondsAndSortByTime) {
  struct Case {
    Timestamp t;
    std::string id;
  };
  // Milliseconds are cut and not rounded: 999999999 ns stays ".999", where rounding would move the
  // ID into the next second. The three digits are written even when they are zero, unlike the
  // fraction in RFC 3339.
  const Case cases[] = {
      {Timestamp::FromUnix(1741508130, 42000000), "20250309-081530.042"},
      {Timestamp::FromUnix(1741508130, 42999999), "20250309-081530.042"},
      {Timestamp::FromUnix(1741508130, 0), "20250309-081530.000"},
      {Timestamp::FromUnix(1741508130, 999999999), "20250309-081530.999"},
      {Timestamp::FromUnix(946684799, 0), "19991231-235959.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSnapshotID(c.t), c.id);

  std::vector<Timestamp> times = {
      Timestamp::FromUnix(1741508130, 999000000), Timestamp::FromUnix(1741508131, 0),
      Timestamp::FromUnix(1741508130, 1000000), Timestamp::FromUnix(946684799, 0),
      Timestamp::FromUnix(4102444800, 0)};
  std::vector<std::string> ids;
  for (const auto& t : times) ids.push_back(FormatSnapshotID(t));
  std::sort(times.begin(), times.end());
  std::sort(ids.begin(), ids.end());
  // Sorting the IDs as text must give the order of their times. The fixed width with leading zeros
  // makes that hold, and with it the names of snapshots can be put in order without opening them.
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(ids[i], FormatSnapshotID(times[i]));
}

}  // namespace
}  // namespace kestrova
