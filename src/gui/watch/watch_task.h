#pragma once
// One watch task: the service's watch run on a thread of its own, with its cancellation and
// the signal that it has returned. Qt-free; the window is told through `finished`.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/error.h"

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class WatchTask {
 public:
  // Called on the task's thread after the run returned and the done signal was raised.
  using Finished = std::function<void(WatchTask& task, const Status& result)>;

  WatchTask(Service& service, Finished finished)
      : service_(service), finished_(std::move(finished)) {}
  // Cancels the run and waits for it to return.
  ~WatchTask();
  WatchTask(const WatchTask&) = delete;
  WatchTask& operator=(const WatchTask&) = delete;

  // Starts the run on a thread of its own (once).
  void Start();
  void Cancel() { stop_.request_stop(); }
  bool Cancelled() const { return stop_.stop_requested(); }
  // True once the run has returned; false when `timeout` passed first.
  bool WaitDone(std::chrono::milliseconds timeout);
  // Waits for the thread, however long the current snapshot attempt takes.
  void Join();

 private:
  void raiseDone();

  Service& service_;
  Finished finished_;
  std::stop_source stop_;
  std::mutex doneMu_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace kestrova::gui
