#include "service/backup_move_lock.h"

#include <optional>
#include <string>

#include "base/lock_wait.h"
#include "platform/path.h"
#include "base/text.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

namespace {

// Beside the runtime state: one per user and machine, like the backup folders it guards.
Result<std::string> lockFilePath() {
  TRY_ASSIGN(const std::string stateDir, StateDir());
  TRY_WRAP("create state directory", platform::MakeDirs(stateDir));
  return path::Join(stateDir, "backup-folders.lock");
}

}  // namespace

Result<std::optional<BackupMoveLock>> BackupMoveLock::TryAcquire() {
  TRY_ASSIGN(const std::string lockFile, lockFilePath());
  TRY_ASSIGN_WRAP(std::optional<platform::FileLock> held, "lock backup folders",
                  platform::FileLock::TryAcquire(lockFile));
  if (!held) return std::optional<BackupMoveLock>();
  return std::optional<BackupMoveLock>(BackupMoveLock(std::move(*held)));
}

Result<BackupMoveLock> BackupMoveLock::Acquire(const OperationControl& control,
                                               std::string_view project) {
  TRY_ASSIGN(const std::string lockFile, lockFilePath());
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
