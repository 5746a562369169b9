/*
 * Runs the index loops with tasks that count themselves and checks three promises. Each index runs
 * exactly once, no worker number is held by two threads at the same moment, and a failure ends the
 * loop early with the error of the lowest failed index. The counters that threads share are
 * atomics and are compared only after the loop has returned, so a wrong count points at the loop
 * and not at the test.
 */
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kestrova {
namespace {

TEST(ParallelForTest, EveryIndexRunsOnceWhateverTheNumberOfWorkers) {
  // Zero workers must still run all 500 tasks, so the value cannot mean that nobody works.
  for (unsigned workers : {0u, 1u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> runs(500);
    ASSERT_TRUE(ParallelFor(runs.size(), workers, [&](size_t i) {
      ++runs[i];
      return Ok();
    }));
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
  EXPECT_TRUE(ParallelFor(0, 4, [](size_t) -> Status { return Fail("never called"); }));
}

TEST(ParallelForTest, EachWorkerIndexIsUsedByOneThreadAtATime) {
  constexpr unsigned kWorkers = 4;
  std::vector<std::atomic<int>> busy(kWorkers);
  std::atomic<bool> overlapped{false};
  std::atomic<size_t> runs{0};
  ASSERT_TRUE(ParallelForWorkers(2000, kWorkers, [&](unsigned worker, size_t) -> Status {
    // Checked before the number is used, since indexing the vector checks no bounds.
    if (worker >= kWorkers) return Fail("worker " + std::to_string(worker));
    // A thread alone on its number sees 1 here. A second one that enters before the decrement
    // below sees 2, and as the flag is never cleared, one overlap in 2000 tasks fails the test.
    if (++busy[worker] != 1) overlapped = true;
    ++runs;
    --busy[worker];
    return Ok();
  }));
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(runs.load(), 2000u);
}

TEST(ParallelForTest, ReportsTheLowestFailedIndexAndStartsNoMoreWork) {
  std::atomic<size_t> started{0};
  const Status status = ParallelFor(10000, 4, [&](size_t i) -> Status {
    ++started;
    // With four workers, index 9 may fail before index 7 does. The reported error must go by index
    // and not by time, so it is "task 7" in either order.
    if (i == 7 || i == 9) return Fail("task " + std::to_string(i));
    return Ok();
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Message(), "task 7");
  EXPECT_LT(started.load(), 10000u);
}

}  // namespace
}  // namespace kestrova
