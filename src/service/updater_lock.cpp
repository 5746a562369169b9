/*
 * Serialises updaters through a lock file in the state folder, retrying until the lock is taken or
 * the wait runs out, and hands the held lock to the caller.
 */
#include "service/updater_lock.h"

#include <optional>
#include <string>

#include "base/lock_wait.h"
#include "platform/path.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

Result<platform::FileLock> AcquireUpdaterLock(std::chrono::milliseconds wait) {
  TRY_ASSIGN(const std::string stateDir, StateDir());
  TRY_WRAP("create state directory", platform::MakeDirs(stateDir));
  const std::string lockFile = path::Join(stateDir, "update.lock");
  const Error busy = Error::Of(ErrBusy, "another update is under way; try again once it has ended");
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::optional<platform::FileLock> held;
  const auto tryLock = [&]() -> Result<bool> {
    TRY_ASSIGN_WRAP(held, "lock updates", platform::FileLock::TryAcquire(lockFile));
    // The deadline is checked after the attempt, so a wait of zero still tries once, and a lock
    // gained just past the deadline is kept.
    if (!held && std::chrono::steady_clock::now() >= deadline) return Fail(busy);
    return held.has_value();
  };
  TRY(WaitForLock(tryLock, OperationControl{}, "another update", busy));
  // Moving the lock out passes the hold to the caller, whose object now decides how long other
  // updaters wait.
  return std::move(*held);
}

}  // namespace kestrova
