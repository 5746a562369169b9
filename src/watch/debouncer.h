#pragma once
// The debounce side of a watch: every trigger restarts one timer, so a burst of changes gives
// one snapshot attempt after the project has been quiet for the delay, with the reason of the
// latest trigger. Periodic ticks schedule an attempt only when none is armed or running and
// no trigger came within the scan interval.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "watch/timer_source.h"

namespace kestrova {

class Debouncer {
 public:
  using Clock = TimerSource::Clock;
  // Runs one snapshot attempt with its reason, on the timer's task.
  using Attempt = std::function<void(const std::string& reason)>;

  Debouncer(TimerSource& timers, Clock::duration delay, Clock::duration scanInterval,
            Attempt attempt);

  // Records the time, marks an attempt as pending and (re)arms the timer with `reason`.
  void scheduleSnapshot(const std::string& reason);
  // A periodic tick: schedules "periodic-scan" unless an attempt is armed or running, or the
  // last scheduling was less than one scan interval ago.
  void Tick();
  // Disarms the timer; an attempt already running goes on.
  void Stop();
  // True from a scheduling until the attempt it armed has finished.
  bool SnapshotQueued() const;

 private:
  void finished(uint64_t generation);

  TimerSource& timers_;
  const Clock::duration delay_;
  const Clock::duration scanInterval_;
  const Attempt attempt_;

  mutable std::mutex mu_;
  std::optional<Clock::time_point> lastScheduleAt_;
  bool snapshotQueued_ = false;
  std::unique_ptr<Timer> timer_;
  // Counts schedulings, so an attempt that ends after a newer trigger re-armed the timer
  // leaves the newer one pending.
  uint64_t generation_ = 0;
};

}  // namespace kestrova
