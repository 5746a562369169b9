#include "service/backup_move_lock.h"

#include <optional>
#include <string>

#include "base/lock_wait.h"
#include "base/path.h"
#include "base/text.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

Result<BackupMoveLock> BackupMoveLock::Acquire(const OperationControl& control,
                                               std::string_view project) {
  // Beside the runtime state: one per user and machine, like the backup folders it guards.
  TRY_ASSIGN(const std::string stateDir, StateDir());
  TRY_WRAP("create state directory", platform::MakeDirs(stateDir));
  const std::string lockFile = path::Join(stateDir, "backup-folders.lock");
  // Each try opens the file anew, so two threads of this process exclude each other too.
  std::optional<platform::FileLock> held;
  const auto tryLock = [&]() -> Result<bool> {
    TRY_ASSIGN_WRAP(held, "lock backup folders", platform::FileLock::TryAcquire(lockFile));
    return held.has_value();
  };
  const Error busy = project.empty()
                         ? Error::Of(ErrBusy, "backup folders are busy")
                         : Error::Of(ErrBusy, "project " + Quote(project) + " is busy");
  TRY(WaitForLock(tryLock, control, project.empty() ? "backup folders" : project, busy));
  return BackupMoveLock(std::move(*held));
}

}  // namespace kestrova
