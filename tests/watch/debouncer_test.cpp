// The debounce timer and the periodic ticks on a clock moved by hand: which triggers lead to
// an attempt, when, and with which reason.

#include "watch/debouncer.h"

#include <gtest/gtest.h>

#include <variant>

#include "watch_fakes.h"

namespace kestrova {
namespace {

using std::chrono::seconds;
using testing::FakeTimers;

// A case is a list of steps played in order: Wait moves the fake clock, Trigger reports a change
// with its reason, and Tick is the periodic call.
struct Wait {
  int secs;
};
struct Trigger {
  const char* reason;
};
struct Tick {};
using Step = std::variant<Wait, Trigger, Tick>;

struct Attempt {
  int at;  // seconds since the start
  std::string reason;
  // Lets the expected and the actual lists be compared as a whole, times and reasons together.
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

// GoogleTest finds this by its name and the argument's namespace, and prints a failed entry as
// fsnotify@14 instead of its raw bytes.
void PrintTo(const Attempt& a, std::ostream* os) { *os << a.reason << "@" << a.at; }

TEST(DebouncerTest, TriggersAndTicksGiveTheseAttempts) {
  std::vector<Step> everyThreeSeconds;
  // Changes come at 0, 3 and so on up to 57 seconds; each restarts the five-second delay before it
  // runs out, so the only attempt is at 57 + 5 = 62.
  for (int i = 0; i < 20; ++i) {
    everyThreeSeconds.push_back(Trigger{"fsnotify"});
    everyThreeSeconds.push_back(Wait{3});
  }
  // Comes at 60 seconds, with the timer armed until 62 and the last scheduling 3 seconds ago, less
  // than the interval of 10.
  everyThreeSeconds.push_back(Tick{});  // ignored: armed and recent
  everyThreeSeconds.push_back(Wait{100});

  const struct {
    const char* what;
    int delay;
    // Counted from the last scheduling, not from the attempt: after a change at 0 and its attempt
    // at 5, a tick at 60 is already due and leads to an attempt at 65.
    int interval;
    std::vector<Step> steps;
    std::vector<Attempt> attempts;
  } cases[] = {
      {"ten writes within the delay: one attempt, one delay after the last", 5, 60,
       {Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1},
        Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1},
        Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1}, Trigger{"fsnotify"}, Wait{1},
        Trigger{"fsnotify"}, Wait{30}},
       {{14, "fsnotify"}}},
      {"a change soon after a periodic trigger: the change's reason wins", 5, 60,
       {Tick{}, Wait{2}, Trigger{"fsnotify"}, Wait{30}},
       {{7, "fsnotify"}}},
      {"a quiet project: the first tick schedules a periodic scan", 5, 60,
       {Tick{}, Wait{30}},
       {{5, "periodic-scan"}}},
      {"a tick while armed is ignored, even long after the scheduling", 10, 1,
       {Trigger{"fsnotify"}, Wait{3}, Tick{}, Wait{30}},
       {{10, "fsnotify"}}},
      {"a tick less than one interval after the last scheduling is ignored", 5, 60,
       {Trigger{"fsnotify"}, Wait{59}, Tick{}, Wait{30}},
       {{5, "fsnotify"}}},
      {"a tick exactly one interval after the last scheduling runs", 5, 60,
       {Trigger{"fsnotify"}, Wait{60}, Tick{}, Wait{30}},
       {{5, "fsnotify"}, {65, "periodic-scan"}}},
      {"periodic schedulings count as recent too", 5, 60,
       {Tick{}, Wait{59}, Tick{}, Wait{61}, Tick{}, Wait{30}},
       {{5, "periodic-scan"}, {125, "periodic-scan"}}},
      {"a stream of changes postpones the attempt until it stops", 5, 10, everyThreeSeconds,
       {{62, "fsnotify"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new clock for each case, so the expected times count from 0. It is declared before the
    // debouncer that uses it and so outlives it.
    FakeTimers timers;
    std::vector<Attempt> attempts;
    Debouncer debounce(timers, seconds(c.delay), seconds(c.interval),
                       [&](const std::string& reason) {
                         attempts.push_back(
                             {static_cast<int>(
                                  std::chrono::duration_cast<seconds>(timers.Elapsed()).count()),
                              reason});
                       });
    for (const Step& step : c.steps) {
      if (const auto* wait = std::get_if<Wait>(&step)) {
        timers.Advance(seconds(wait->secs));
      } else if (const auto* trigger = std::get_if<Trigger>(&step)) {
        debounce.scheduleSnapshot(trigger->reason);
      } else {
        debounce.Tick();
      }
    }
    EXPECT_EQ(attempts, c.attempts);
    // Each list ends with a wait longer than the delay, so nothing may be armed any more.
    EXPECT_FALSE(debounce.SnapshotQueued());
  }
}

TEST(DebouncerTest, StoppingWhileArmedRunsNothing) {
  FakeTimers timers;
  int attempts = 0;
  Debouncer debounce(timers, seconds(5), seconds(60), [&](const std::string&) { ++attempts; });
  debounce.scheduleSnapshot("fsnotify");
  debounce.Stop();
  timers.Advance(seconds(60));
  EXPECT_EQ(attempts, 0);
  // The timer itself has to be gone, not just its callback made harmless.
  EXPECT_EQ(timers.Pending(), 0u);
}

TEST(DebouncerTest, DuringAnAttemptTicksAreIgnoredAndANewTriggerStaysPending) {
  FakeTimers timers;
  std::vector<std::string> reasons;
  // Declared empty first because the callback calls back into the debouncer it belongs to.
  std::unique_ptr<Debouncer> debounce;
  debounce = std::make_unique<Debouncer>(timers, seconds(5), seconds(1), [&](const std::string& r) {
    reasons.push_back(r);
    // The second attempt only records its reason; otherwise each attempt would schedule another.
    if (reasons.size() > 1) return;
    debounce->Tick();  // attempting: ignored
    // Counts the timers armed so far, fired ones included: still only that of the first tick.
    EXPECT_EQ(timers.ArmedDelays().size(), 1u);
    debounce->scheduleSnapshot("fsnotify");  // a change while the attempt runs
  });

  debounce->Tick();
  timers.Advance(seconds(5));  // the periodic attempt runs and ends
  ASSERT_EQ(reasons, std::vector<std::string>{"periodic-scan"});
  // The change's timer is armed: the finished attempt must not make the run look idle.
  EXPECT_TRUE(debounce->SnapshotQueued());
  timers.Advance(seconds(2));
  // At 7 seconds, 2 after the last scheduling and past the interval of 1, so only the armed timer
  // holds this tick back.
  debounce->Tick();
  EXPECT_EQ(timers.ArmedDelays().size(), 2u);
  timers.Advance(seconds(10));
  // The change made at 5 seconds runs at 10, its delay untouched by the ignored tick.
  EXPECT_EQ(reasons, (std::vector<std::string>{"periodic-scan", "fsnotify"}));
  EXPECT_FALSE(debounce->SnapshotQueued());
}

}  // namespace
}  // namespace kestrova
