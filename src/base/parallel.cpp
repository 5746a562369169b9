/*
 * Runs indexed tasks on the calling thread and some helpers. Workers draw indexes from one atomic
 * counter until it reaches count or a task fails. Leaving the inner scope joins the helpers, so
 * the error is then read without the mutex.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova {

Status ParallelFor(size_t count, unsigned workers, const std::function<Status(size_t)>& task) {
  return ParallelForWorkers(count, workers, [&task](unsigned, size_t i) { return task(i); });
}

Status ParallelForWorkers(size_t count, unsigned workers,
                          const std::function<Status(unsigned worker, size_t i)>& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  size_t errorIndex = count;
  std::optional<Error> error;
  const auto work = [&](unsigned worker) {
    while (!failed.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      auto status = task(worker, i);
      if (status) continue;
      const std::lock_guard guard(errorMutex);
      // Tasks already running may fail as well: if 7 reports before 3, 3 replaces it.
      if (i < errorIndex) {
        errorIndex = i;
        error = status.error();
      }
      failed = true;
    }
  };
  {
    std::vector<std::jthread> helpers;
    // The caller is worker 0, so 8 workers and 3 tasks start 2 helpers.
    const size_t extra = std::min<size_t>(workers > 0 ? workers - 1 : 0, count > 0 ? count - 1 : 0);
    for (size_t w = 0; w < extra; ++w) helpers.emplace_back(work, static_cast<unsigned>(w + 1));
    work(0);
  }
  if (error) return Fail(*error);
  return Ok();
}

unsigned FileWorkers(unsigned limit) {
  // hardware_concurrency may return 0 when unknown, which becomes 1.
  return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(limit, 1u));
}

}  // namespace kestrova
