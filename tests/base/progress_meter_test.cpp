// How often and with what counts an operation's progress reaches its caller.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/progress.h"

namespace kestrova {
namespace {

// Collects the reports a meter sends through its control. The callback holds the address of this
// object, so a Recorded must stay where it was built: the callback in a copy would still append to
// the original.
struct Recorded {
  std::vector<Progress> reports;
  OperationControl control{{}, [this](const Progress& p) { reports.push_back(p); }};
};

TEST(ProgressMeterTest, APhaseIsReportedAtOnceWithItsTotals) {
  Recorded recorded;
  ProgressMeter meter(recorded.control);
  meter.Phase(ProgressPhase::kStore, 1000, 4096);
  ASSERT_EQ(recorded.reports.size(), 1u);
  EXPECT_EQ(recorded.reports[0].phase, ProgressPhase::kStore);
  EXPECT_EQ(recorded.reports[0].filesTotal, 1000u);
  EXPECT_EQ(recorded.reports[0].bytesTotal, 4096u);
  EXPECT_EQ(recorded.reports[0].filesDone, 0u);
}

// Throttling alone could swallow the last counts and leave a caller short of the total for good,
// so the count that completes a total must get through.
TEST(ProgressMeterTest, TheCountThatReachesAKnownTotalIsAlwaysReported) {
  struct Case {
    const char* name;
    uint64_t filesTotal;
    uint64_t bytesTotal;
    uint64_t filesEach;
    uint64_t bytesEach;
    int steps;
  };
  // The steps land exactly on the totals: 50 times 1 file, and 50 times 100 bytes for 5000.
  const Case cases[] = {
      {"files", 50, 0, 1, 0, 50},
      {"bytes", 0, 5000, 0, 100, 50},
      {"both", 50, 5000, 1, 100, 50},
  };
  for (const Case& c : cases) {
    Recorded recorded;
    ProgressMeter meter(recorded.control);
    meter.Phase(ProgressPhase::kRestore, c.filesTotal, c.bytesTotal);
    for (int i = 0; i < c.steps; ++i) {
      // Bytes go first, so in the "both" case the last step reaches 5000 bytes while the files
      // still stand at 49. The file count that follows at once must be reported as well.
      if (c.bytesEach > 0) meter.AddBytes(c.bytesEach);
      if (c.filesEach > 0) meter.AddFiles(c.filesEach);
    }
    ASSERT_FALSE(recorded.reports.empty()) << c.name;
    const Progress& last = recorded.reports.back();
    EXPECT_EQ(last.filesDone, c.filesTotal) << c.name;
    EXPECT_EQ(last.bytesDone, c.bytesTotal) << c.name;
  }
}

TEST(ProgressMeterTest, CountsWithoutAKnownTotalStayThrottled) {
  Recorded recorded;
  ProgressMeter meter(recorded.control);
  // The clock starts before the phase and is read after the last count, so it covers all the time
  // the meter could have seen. A slow machine raises the bound below instead of breaking it.
  const auto start = std::chrono::steady_clock::now();
  meter.Phase(ProgressPhase::kScan);
  for (int i = 0; i < 100000; ++i) meter.AddFiles();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The phase, the first count, then one report per 100 ms that passed.
  const auto intervals = static_cast<size_t>(elapsed / std::chrono::milliseconds(100));
  // If 250 ms passed, the division gives 2 and at most 4 reports are allowed for the 100000
  // counts.
  EXPECT_LE(recorded.reports.size(), 2 + intervals);
}

}  // namespace
}  // namespace kestrova
