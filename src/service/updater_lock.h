#pragma once
// One updater at a time: two replacing the same program at once could leave the new release
// kept as "<name>.previous" and the program that ran before lost.

#include <chrono>

#include "base/error.h"
#include "platform/file_lock.h"

namespace kestrova {

// How long a second updater waits for the first before it gives up.
inline constexpr std::chrono::milliseconds kUpdaterLockWait = std::chrono::seconds(10);

// Takes the updaters' lock ("update.lock" in the state folder, created when missing), waiting
// at most `wait` for another updater to let it go; then fails with ErrBusy.
Result<platform::FileLock> AcquireUpdaterLock(std::chrono::milliseconds wait);

}  // namespace kestrova
