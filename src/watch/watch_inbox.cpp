/*
 * Gathers queued items, a tick flag and an end flag under one mutex; each push changes its state
 * first and then wakes the consumer in Next.
 */
#include "watch/watch_inbox.h"

namespace kestrova {

void WatchInbox::push(Item item) {
  {
    const std::lock_guard lock(mu_);
    queued_.push_back(std::move(item));
  }
  ready_.notify_one();
}

void WatchInbox::PushEvent(platform::ChangeEvent event) { push(std::move(event)); }
void WatchInbox::PushError(Error error) { push(std::move(error)); }

void WatchInbox::PushTick() {
  {
    const std::lock_guard lock(mu_);
    tickPending_ = true;
  }
  ready_.notify_one();
}

void WatchInbox::PushEnded() {
  {
    const std::lock_guard lock(mu_);
    ended_ = true;
  }
  ready_.notify_one();
}

std::optional<WatchInbox::Item> WatchInbox::Next(std::stop_token token) {
  std::unique_lock lock(mu_);
  ready_.wait(lock, token, [this] { return !queued_.empty() || tickPending_ || ended_; });
  // Cancellation wins over items that are still queued.
  if (token.stop_requested()) return std::nullopt;
  if (!queued_.empty()) {
    Item item = std::move(queued_.front());
    queued_.pop_front();
    return item;
  }
  if (tickPending_) {
    tickPending_ = false;
    return Tick{};
  }
  // ended_ is never cleared, so later calls return Ended again once nothing else is left.
  return Ended{};
}

}  // namespace kestrova
