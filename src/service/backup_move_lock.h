#pragma once
// Keeps the configuration's backup folders where it names them, between the processes of one
// user. A project lock lives inside its backup folder and so cannot keep anyone out of the
// folder's old place once the folder has moved away: whoever finds that place empty could
// create it again before the mover has named the new place in config.json. So every change
// that moves or removes backup folders holds this lock from loading the configuration until
// the folders are where the saved configuration says, and a writer creates a missing backup
// folder only while holding it, after reading the configuration again.

#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "platform/file_lock.h"

namespace kestrova {

class BackupMoveLock {
 public:
  // Waits until no thread or process holds it. While waiting it reports the phase "waiting
  // for <project>" ("waiting for backup folders" without a project) and gives up with ErrBusy
  // when `control` asks to stop. Not re-entrant: a thread holding it must not ask again.
  static Result<BackupMoveLock> Acquire(const OperationControl& control = {},
                                        std::string_view project = {});
  // The lock when nobody holds it now; none when another thread or process does.
  static Result<std::optional<BackupMoveLock>> TryAcquire();

 private:
  explicit BackupMoveLock(platform::FileLock lock) : lock_(std::move(lock)) {}
  platform::FileLock lock_;
};

}  // namespace kestrova
