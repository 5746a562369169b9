#pragma once
// Collects values handed over by other threads and lets a test wait for what it expects,
// without sleeping for fixed times.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kestrova::testing {

template <typename T>
class Recorder {
 public:
  void Add(T value) {
    {
      const std::lock_guard lock(mu_);
      items_.push_back(std::move(value));
    }
    changed_.notify_all();
  }

  // Waits until `done` holds for the items so far; false after `timeout`.
  bool WaitUntil(const std::function<bool(const std::vector<T>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return done(items_); });
  }

  bool WaitForCount(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitUntil([count](const std::vector<T>& items) { return items.size() >= count; },
                     timeout);
  }

  std::vector<T> Items() const {
    const std::lock_guard lock(mu_);
    return items_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

}  // namespace kestrova::testing
