// The job runner: results and progress on the UI thread, dropped when their object has gone,
// cancellation, jobs of one lane in order, and an owner that waits for its jobs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <semaphore>
#include <vector>

#include "gui/jobs/jobs.h"

namespace kestrova::testing {
namespace {

// Runs real work through gui::Jobs and gui::JobLane and checks where and when the outcome arrives.
// Work runs off the UI thread, while results and progress come back as queued calls, so a test has
// to let events run, by qWaitFor or processEvents, before it looks at them. Flags written by the
// work are atomics, and semaphores fix the order between the threads. The plain locals are written
// in the UI thread's callbacks and need no lock.
bool onUiThread() { return QThread::currentThread() == qApp->thread(); }

TEST(JobsTest, ResultReachesTheContextOnTheUiThread) {
  gui::Jobs jobs;
  QObject context;
  std::atomic<bool> workedOffUi{false};
  std::optional<int> result;
  bool deliveredOnUi = false;
  jobs.Run<int>(
      &context,
      [&](const OperationControl&) {
        workedOffUi = !onUiThread();
        return 42;
      },
      [&](int value) {
        deliveredOnUi = onUiThread();
        result = value;
      });
  // qWaitFor keeps delivering events while it waits; a blocking wait here would hold up the very
  // thread the result is queued for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
  EXPECT_EQ(*result, 42);
  EXPECT_TRUE(workedOffUi);
  EXPECT_TRUE(deliveredOnUi);
}

TEST(JobsTest, ResultIsDroppedWhenTheContextWentFirst) {
  gui::Jobs jobs;
  auto context = std::make_unique<QObject>();
  // Starts at 0, so the work stays parked until the context has been destroyed, and both the
  // report and the result come too late.
  std::binary_semaphore release(0);
  bool delivered = false;
  bool progressed = false;
  jobs.Run<int>(
      context.get(),
      [&](const OperationControl& control) {
        release.acquire();
        control.progress(Progress{.filesDone = 1});
        return 1;
      },
      [&](int) { delivered = true; }, [&](const Progress&) { progressed = true; });
  context.reset();
  release.release();
  // Waits for the work to finish, so whatever it was going to queue is queued before the events
  // run.
  jobs.WaitAll();
  QCoreApplication::processEvents();  // what was queued runs now, and finds nobody
  EXPECT_FALSE(delivered);
  EXPECT_FALSE(progressed);
}

TEST(JobsTest, CancelStopsTheWorkThroughItsToken) {
  gui::Jobs jobs;
  QObject context;
  std::binary_semaphore started(0);
  std::optional<bool> stopped;
  const gui::JobHandle handle = jobs.Run<bool>(
      &context,
      [&](const OperationControl& control) {
        started.release();
        while (!control.stop.stop_requested()) QThread::msleep(1);
        return true;
      },
      [&](bool value) { stopped = value; });
  // Cancels a job known to be running, not one still waiting for a thread.
  started.acquire();
  EXPECT_FALSE(handle.Cancelled());
  handle.Cancel();
  EXPECT_TRUE(handle.Cancelled());
  // A cancelled job that returns a value still delivers it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.has_value(); }));
  EXPECT_TRUE(*stopped);
}

TEST(JobsTest, ProgressArrivesOnTheUiThreadAndEndsWithTheNewestReport) {
  gui::Jobs jobs;
  QObject context;
  std::vector<uint64_t> seen;
  bool allOnUi = true;
  bool done = false;
  jobs.Run<int>(
      &context,
      [](const OperationControl& control) {
        for (uint64_t n = 1; n <= 200; ++n) control.progress(Progress{.filesDone = n, .filesTotal = 200});
        return 0;
      },
      [&](int) { done = true; },
      [&](const Progress& progress) {
        allOnUi = allOnUi && onUiThread();
        seen.push_back(progress.filesDone);
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
  // Lets a report still queued behind the result arrive.
  QCoreApplication::processEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(allOnUi);
  EXPECT_EQ(seen.back(), 200u);  // reports in between may be merged, the newest never lost
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(JobsTest, GoingAwayStopsAndWaitsForRunningJobs) {
  std::atomic<bool> returned{false};
  std::binary_semaphore started(0);
  {
    // Locals go in reverse order: the context first, then the runner, whose destructor has to stop
    // the job and wait.
    gui::Jobs jobs;
    QObject context;
    jobs.Run<int>(
        &context,
        [&](const OperationControl& control) {
          started.release();
          while (!control.stop.stop_requested()) QThread::msleep(1);
          // Without the wait in the destructor, the check below would run during this pause and
          // find returned still false.
          QThread::msleep(20);
          returned = true;
          return 0;
        },
        {});
    started.acquire();
  }
  EXPECT_TRUE(returned);
}

TEST(JobLaneTest, JobsRunOneAfterAnotherInOrder) {
  gui::Jobs jobs;
  gui::JobLane lane(jobs);
  QObject context;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;
  for (int n = 0; n < 5; ++n) {
    lane.Run<int>(
        &context,
        [&, n](const OperationControl&) {
          // fetch_add gives the value before the addition, so anything but 0 means another job is
          // inside.
          if (running.fetch_add(1) != 0) overlapped = true;
          QThread::msleep(5);
          running.fetch_sub(1);
          return n;
        },
        [&](int value) { order.push_back(value); });
  }
  EXPECT_FALSE(lane.Idle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return lane.Idle(); }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace kestrova::testing
