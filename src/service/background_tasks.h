#pragma once
// Work that runs on threads of its own while the caller goes on, and that the owner waits for
// before it goes away (a command-line process must not end in the middle of a removal).

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova {

class BackgroundTasks {
 public:
  BackgroundTasks() = default;
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;
  ~BackgroundTasks() { WaitAll(); }

  // Starts `work` on a new thread; threads that have finished are joined first.
  void Start(std::function<void()> work);
  // Returns when every task started so far has finished.
  void WaitAll();

 private:
  struct Task {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex mutex_;
  std::list<Task> tasks_;
};

}  // namespace kestrova
