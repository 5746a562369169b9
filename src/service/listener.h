#pragma once
// A callback that one thread may replace while others call it. A call works on the callback
// that was set when it began, which stays alive until the call returns.

#include <functional>
#include <memory>
#include <mutex>

namespace kestrova {

template <typename... Args>
class Listener {
 public:
  using Callback = std::function<void(Args...)>;

  // Replaces the callback; an empty one removes it.
  void Set(Callback callback) {
    std::shared_ptr<const Callback> next;
    if (callback) next = std::make_shared<const Callback>(std::move(callback));
    const std::lock_guard lock(mutex_);
    callback_ = std::move(next);
  }

  // The callback set now (null when none), for a caller that keeps it for later calls.
  std::shared_ptr<const Callback> Current() const {
    const std::lock_guard lock(mutex_);
    return callback_;
  }

  // Calls the current callback, if any, outside the lock.
  void operator()(Args... args) const {
    if (const auto callback = Current()) (*callback)(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Callback> callback_;
};

}  // namespace kestrova
