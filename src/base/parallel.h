#pragma once
// Running independent tasks on a few threads.

#include <cstddef>
#include <functional>

#include "base/error.h"

namespace kestrova {

// Calls `task(i)` for every i below `count` on up to `workers` threads, the caller's among
// them. After a failure no further index is started; the result is the error of the lowest
// index that failed, so it does not depend on timing when only one task can fail.
Status ParallelFor(size_t count, unsigned workers, const std::function<Status(size_t)>& task);
// As ParallelFor, each call told which thread makes it (`worker`, below `workers` or 0), so that a
// task can use state of its own thread without locking.
Status ParallelForWorkers(size_t count, unsigned workers,
                          const std::function<Status(unsigned worker, size_t i)>& task);

// The number of worker threads for file work: the processors available, at most `limit`.
unsigned FileWorkers(unsigned limit);

}  // namespace kestrova
