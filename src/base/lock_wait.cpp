#include "base/lock_wait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace kestrova {

Status WaitForLock(const std::function<Result<bool>()>& tryLock, const OperationControl& control,
                   std::string_view name, const Error& busy) {
  TRY_ASSIGN(bool held, tryLock());
  if (held) return Ok();
  ProgressMeter meter(control);
  meter.Waiting(std::string(name));
  // Another thread or process holds it: look again every few milliseconds. A stop request
  // wakes the wait at once.
  constexpr auto kRetryInterval = std::chrono::milliseconds(20);
  std::mutex idle;
  std::condition_variable_any wake;
  while (!held) {
    {
      std::unique_lock lock(idle);
      wake.wait_for(lock, control.stop, kRetryInterval, [] { return false; });
    }
    if (control.stop.stop_requested()) return Fail(busy);
    TRY_ASSIGN(held, tryLock());
  }
  return Ok();
}

}  // namespace kestrova
