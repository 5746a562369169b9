#include "watch/system_timers.h"

#include <algorithm>
#include <condition_variable>
#include <vector>

namespace kestrova {

struct SystemTimers::Entry {
  Clock::time_point due;  // guarded by Pending::mu
  Clock::duration period{};  // zero for a one-shot timer
  std::function<void()> fn;
  // Held while a ticker's function runs and while a firing is decided, so Stop either comes
  // first and prevents it or waits for the ticker call.
  std::mutex mu;
  bool stopped = false;
};

struct SystemTimers::Pending {
  std::mutex mu;
  std::condition_variable_any wake;
  std::vector<std::shared_ptr<Entry>> entries;
  uint64_t version = 0;  // bumped by every addition, to wake the waiting task

  void remove(const std::shared_ptr<Entry>& entry) {
    const std::lock_guard lock(mu);
    std::erase(entries, entry);
  }
};

namespace {

class SystemTimer final : public Timer {
 public:
  SystemTimer(std::shared_ptr<SystemTimers::Pending> pending,
              std::shared_ptr<SystemTimers::Entry> entry)
      : pending_(std::move(pending)), entry_(std::move(entry)) {}
  ~SystemTimer() override { Stop(); }

  void Stop() override {
    pending_->remove(entry_);
    const std::lock_guard lock(entry_->mu);
    entry_->stopped = true;
  }

 private:
  std::shared_ptr<SystemTimers::Pending> pending_;
  std::shared_ptr<SystemTimers::Entry> entry_;
};

}  // namespace

SystemTimers::SystemTimers() : pending_(std::make_shared<Pending>()) {}

SystemTimers::~SystemTimers() {
  if (waiter_.joinable()) {
    waiter_.request_stop();
    waiter_.join();
  }
  firings_.clear();  // joins every firing still running
}

std::unique_ptr<Timer> SystemTimers::AfterFunc(Clock::duration delay, std::function<void()> fn) {
  return add(delay, Clock::duration::zero(), std::move(fn));
}

std::unique_ptr<Timer> SystemTimers::NewTicker(Clock::duration period, std::function<void()> fn) {
  return add(period, std::max(period, Clock::duration(1)), std::move(fn));
}

std::unique_ptr<Timer> SystemTimers::add(Clock::duration delay, Clock::duration period,
                                         std::function<void()> fn) {
  std::call_once(started_, [this] {
    waiter_ = std::jthread([this](std::stop_token stop) { loop(std::move(stop)); });
  });
  auto entry = std::make_shared<Entry>();
  entry->due = Clock::now() + delay;
  entry->period = period;
  entry->fn = std::move(fn);
  {
    const std::lock_guard lock(pending_->mu);
    pending_->entries.push_back(entry);
    ++pending_->version;
  }
  pending_->wake.notify_one();
  return std::make_unique<SystemTimer>(pending_, std::move(entry));
}

void SystemTimers::loop(std::stop_token stop) {
  Pending& pending = *pending_;
  std::unique_lock lock(pending.mu);
  while (!stop.stop_requested()) {
    const uint64_t seen = pending.version;
    const auto changed = [&] { return pending.version != seen; };
    if (pending.entries.empty()) {
      pending.wake.wait(lock, stop, changed);
      continue;
    }
    const auto next = std::min_element(
        pending.entries.begin(), pending.entries.end(),
        [](const auto& a, const auto& b) { return a->due < b->due; });
    const Clock::time_point now = Clock::now();
    // A copy: the wait reads its deadline again on waking, when the timer may be gone.
    const Clock::time_point due = (*next)->due;
    if (due > now) {
      pending.wake.wait_until(lock, stop, due, changed);
      continue;
    }
    std::shared_ptr<Entry> entry = *next;
    if (entry->period > Clock::duration::zero()) {
      // A ticker that fell behind skips the ticks it missed.
      entry->due += entry->period;
      if (entry->due <= now) entry->due = now + entry->period;
    } else {
      pending.entries.erase(next);
    }
    lock.unlock();
    fire(entry);
    lock.lock();
  }
}

void SystemTimers::fire(const std::shared_ptr<Entry>& entry) {
  const std::lock_guard lock(entry->mu);
  if (entry->stopped) return;
  if (entry->period > Clock::duration::zero()) {
    entry->fn();
    return;
  }
  entry->stopped = true;  // fires once
  firings_.remove_if([](const Firing& firing) { return firing.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  firings_.push_back(Firing{std::jthread([fn = std::move(entry->fn), done] {
                              fn();
                              done->store(true);
                            }),
                            done});
}

}  // namespace kestrova
