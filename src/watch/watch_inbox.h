#pragma once
// Where the notifications, their errors and the periodic ticks of one watch meet, so the
// manager's task waits for all of them, and for cancellation, in one place.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>

#include "base/error.h"
#include "platform/change_notify.h"

namespace kestrova {

class WatchInbox {
 public:
  struct Tick {};
  struct Ended {};  // the notifications ended on their own
  using Item = std::variant<platform::ChangeEvent, Error, Tick, Ended>;

  void PushEvent(platform::ChangeEvent event);
  void PushError(Error error);
  // Ticks that were not taken yet collapse into one.
  void PushTick();
  void PushEnded();

  // The next item in arrival order (a pending tick after the queued notifications, the end
  // after everything else), or nothing once `token` is cancelled.
  std::optional<Item> Next(std::stop_token token);

 private:
  void push(Item item);

  std::mutex mu_;
  std::condition_variable_any ready_;
  std::deque<Item> queued_;
  bool tickPending_ = false;
  bool ended_ = false;
};

}  // namespace kestrova
