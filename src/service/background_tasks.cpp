#include "service/background_tasks.h"

namespace kestrova {

void BackgroundTasks::Start(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::list<Task> finished;
  std::lock_guard lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    auto next = std::next(it);
    if (it->done->load()) finished.splice(finished.end(), tasks_, it);
    it = next;
  }
  tasks_.push_back(Task{done, std::jthread([work = std::move(work), done] {
                          work();
                          done->store(true);
                        })});
  // `finished` joins its threads (which have returned or are about to) when it goes.
}

void BackgroundTasks::WaitAll() {
  std::list<Task> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(tasks_);
  }
  running.clear();  // each jthread joins on destruction
}

}  // namespace kestrova
