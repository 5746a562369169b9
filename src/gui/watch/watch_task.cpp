/*
 * Runs the service's watch on its own thread; a stop token asks it to end, and a mutex-guarded
 * flag tells waiters that it has returned.
 */
#include "gui/watch/watch_task.h"

#include "service/service.h"

namespace kestrova::gui {

void WatchTask::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    const Status result = service_.Run(stop_.get_token());
    raiseDone();
    finished_(*this, result);
  });
}

WatchTask::~WatchTask() {
  // Asked to stop first, or the join could wait without end.
  Cancel();
  Join();
}

void WatchTask::Join() {
  if (thread_.joinable()) thread_.join();
}

void WatchTask::raiseDone() {
  {
    const std::lock_guard lock(doneMu_);
    done_ = true;
  }
  doneChanged_.notify_all();
}

bool WatchTask::WaitDone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(doneMu_);
  return doneChanged_.wait_for(lock, timeout, [this] { return done_; });
}

}  // namespace kestrova::gui
