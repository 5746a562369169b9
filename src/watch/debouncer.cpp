/*
 * Each trigger takes a new generation number and replaces the timer; the callback hands that
 * number back after the attempt, so only the latest trigger's attempt clears the pending flag.
 */
#include "watch/debouncer.h"

namespace kestrova {

Debouncer::Debouncer(TimerSource& timers, Clock::duration delay, Clock::duration scanInterval,
                     Attempt attempt)
    : timers_(timers), delay_(delay), scanInterval_(scanInterval), attempt_(std::move(attempt)) {}

void Debouncer::scheduleSnapshot(const std::string& reason) {
  const std::lock_guard lock(mu_);
  lastScheduleAt_ = timers_.Now();
  snapshotQueued_ = true;
  const uint64_t generation = ++generation_;
  if (timer_) timer_->Stop();
  timer_ = timers_.AfterFunc(delay_, [this, reason, generation] {
    attempt_(reason);
    finished(generation);
  });
}

void Debouncer::Tick() {
  {
    const std::lock_guard lock(mu_);
    if (snapshotQueued_) return;
    if (lastScheduleAt_ && timers_.Now() - *lastScheduleAt_ < scanInterval_) return;
  }
  // Called after the block because scheduleSnapshot locks mu_ itself, and one thread must not lock
  // a std::mutex twice.
  scheduleSnapshot("periodic-scan");
}

void Debouncer::Stop() {
  const std::lock_guard lock(mu_);
  if (timer_) timer_->Stop();
}

bool Debouncer::SnapshotQueued() const {
  const std::lock_guard lock(mu_);
  return snapshotQueued_;
}

void Debouncer::finished(uint64_t generation) {
  const std::lock_guard lock(mu_);
  // If a trigger raises generation_ to 5 while attempt 4 runs, finished(4) changes nothing and
  // finished(5) clears the flag.
  if (generation == generation_) snapshotQueued_ = false;
}

}  // namespace kestrova
