#pragma once
// Timers on the steady clock: one task sleeps until the nearest deadline, so pending timers
// cost nothing while they wait; each one-shot firing runs on a task of its own.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "watch/timer_source.h"

namespace kestrova {

class SystemTimers final : public TimerSource {
 public:
  SystemTimers();
  // Stops the waiting task and waits for every firing still running.
  ~SystemTimers() override;
  SystemTimers(const SystemTimers&) = delete;
  SystemTimers& operator=(const SystemTimers&) = delete;

  Clock::time_point Now() override { return Clock::now(); }
  std::unique_ptr<Timer> AfterFunc(Clock::duration delay, std::function<void()> fn) override;
  std::unique_ptr<Timer> NewTicker(Clock::duration period, std::function<void()> fn) override;

  struct Entry;
  struct Pending;  // shared with the handles, which may outlive the source

 private:
  std::unique_ptr<Timer> add(Clock::duration delay, Clock::duration period,
                             std::function<void()> fn);
  void loop(std::stop_token stop);
  void fire(const std::shared_ptr<Entry>& entry);

  std::shared_ptr<Pending> pending_;
  // One-shot firings, touched only by the waiting task and, after it ended, the destructor.
  struct Firing {
    std::jthread task;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Firing> firings_;
  std::once_flag started_;
  std::jthread waiter_;  // started with the first timer
};

}  // namespace kestrova
