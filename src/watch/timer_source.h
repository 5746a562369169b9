#pragma once
// The clock and timers a watch manager runs on. The system's are in system_timers.h; tests
// hand in a clock they move by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace kestrova {

// A pending timer or a running ticker. Destroying the handle stops it.
class Timer {
 public:
  virtual ~Timer() = default;
  // A firing that has not begun will not happen; a function already running goes on.
  virtual void Stop() = 0;
};

class TimerSource {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~TimerSource() = default;

  virtual Clock::time_point Now() = 0;
  // Runs `fn` once, on a task of its own, `delay` from now unless stopped before. Destroying
  // the source waits for the tasks it started.
  virtual std::unique_ptr<Timer> AfterFunc(Clock::duration delay, std::function<void()> fn) = 0;
  // Calls `fn` every `period` until stopped. The calls come from the source's own task, so
  // `fn` must be brief; Stop waits for a call in progress.
  virtual std::unique_ptr<Timer> NewTicker(Clock::duration period, std::function<void()> fn) = 0;
};

}  // namespace kestrova
