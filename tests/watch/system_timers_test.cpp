// The steady-clock timers: one-shot firings on tasks of their own, stopping before and during
// a firing, tickers, and waiting for running firings on destruction. Short real delays.

#include "watch/system_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "support/recorder.h"

namespace kestrova {
namespace {

using std::chrono::milliseconds;
using testing::Recorder;

TEST(SystemTimersTest, OneShotFiresOnceOnATaskOfItsOwnAfterItsDelay) {
  SystemTimers timers;
  Recorder<std::thread::id> fired;
  const auto start = timers.Now();
  const auto timer = timers.AfterFunc(milliseconds(30), [&] { fired.Add(std::this_thread::get_id()); });
  ASSERT_TRUE(fired.WaitForCount(1));
  EXPECT_GE(timers.Now() - start, milliseconds(30));
  EXPECT_NE(fired.Items().front(), std::this_thread::get_id());
  timer->Stop();  // after the firing: nothing happens
  // A later timer has fired by the time a second firing of the first would have come.
  std::latch later(1);
  const auto probe = timers.AfterFunc(milliseconds(60), [&] { later.count_down(); });
  later.wait();
  EXPECT_EQ(fired.Items().size(), 1u);
}

TEST(SystemTimersTest, StoppedOrDroppedTimersNeverFireWhileOthersDo) {
  SystemTimers timers;
  Recorder<std::string> fired;
  // Firings come in the order of their deadlines: when "kept" fires, the other two would
  // have fired before it.
  const auto stopped = timers.AfterFunc(milliseconds(200), [&] { fired.Add("stopped"); });
  timers.AfterFunc(milliseconds(200), [&] { fired.Add("dropped"); });  // handle discarded
  const auto kept = timers.AfterFunc(milliseconds(250), [&] { fired.Add("kept"); });
  stopped->Stop();
  ASSERT_TRUE(fired.WaitUntil([](const auto& items) { return !items.empty() && items.back() == "kept"; }));
  EXPECT_EQ(fired.Items(), std::vector<std::string>{"kept"});
}

TEST(SystemTimersTest, TickerRepeatsUntilStoppedAndStopWaitsForATickInProgress) {
  SystemTimers timers;
  std::atomic<int> ticks = 0;
  std::atomic<bool> inTick = false;
  const auto ticker = timers.NewTicker(milliseconds(5), [&] {
    inTick = true;
    std::this_thread::sleep_for(milliseconds(2));
    ++ticks;
    inTick = false;
  });
  while (ticks < 3) std::this_thread::yield();
  ticker->Stop();
  EXPECT_FALSE(inTick);
  const int after = ticks;
  // Several periods later, counted by a timer of the same source: no tick came.
  std::latch later(1);
  const auto probe = timers.AfterFunc(milliseconds(30), [&] { later.count_down(); });
  later.wait();
  EXPECT_EQ(ticks, after);
}

TEST(SystemTimersTest, DestroyingTheSourceWaitsForARunningFiring) {
  std::latch running(1);
  std::atomic<bool> finished = false;
  {
    SystemTimers timers;
    const auto timer = timers.AfterFunc(milliseconds(1), [&] {
      running.count_down();
      std::this_thread::sleep_for(milliseconds(50));
      finished = true;
    });
    running.wait();
    timer->Stop();  // too late to prevent it, and does not wait for it
    EXPECT_FALSE(finished);
  }
  EXPECT_TRUE(finished);
}

// A watch run stops its ticker before its timers: the waiting task, woken to stop, must not
// read the deadline of the ticker it was waiting for (a use after free that the sanitizer
// build reports).
TEST(SystemTimersTest, ATickerDroppedWhileTheTaskWaitsForItIsNotReadAgain) {
  std::latch fired(1);
  SystemTimers timers;
  auto ticker = timers.NewTicker(std::chrono::hours(1), [] {});
  const auto oneShot = timers.AfterFunc(milliseconds(1), [&] { fired.count_down(); });
  fired.wait();  // the task went back to waiting for the ticker while this firing started
  ticker.reset();
}

}  // namespace
}  // namespace kestrova
