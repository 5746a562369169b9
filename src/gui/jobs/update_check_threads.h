#pragma once
// The threads that ask the update server, owned by the window: when it goes away, running
// checks learn that nobody takes their result any more, and the window waits for them.

#include <atomic>
#include <functional>

#include "service/background_tasks.h"

namespace kestrova::gui {

class UpdateCheckThreads {
 public:
  UpdateCheckThreads() = default;
  UpdateCheckThreads(const UpdateCheckThreads&) = delete;
  UpdateCheckThreads& operator=(const UpdateCheckThreads&) = delete;
  ~UpdateCheckThreads() {
    stopping = true;
    tasks.WaitAll();
  }

  void Start(std::function<void()> work) { tasks.Start(std::move(work)); }
  // True once the owner is going away.
  bool Stopping() const { return stopping; }

 private:
  std::atomic<bool> stopping{false};
  BackgroundTasks tasks;
};

}  // namespace kestrova::gui
