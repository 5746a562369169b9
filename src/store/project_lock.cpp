/*
 * Grants a project's lock in two layers: a recursive mutex shared by the threads of this process
 * that name the same folder, and a lock file taken when the nesting depth leaves zero. Acquire
 * finds the folder's Holder in a process-wide registry and tries both layers through WaitForLock;
 * the ProjectLock it returns owns one level of depth, which release gives back. The mutex belongs
 * to a thread, so a ProjectLock must be released on the thread that acquired it.
 */
#include "store/project_lock.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <optional>

#include "base/lock_wait.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/file_lock.h"

namespace kestrova {

// One per backup folder for the life of the process. The mutex orders this process's threads;
// the file lock, taken by the outermost holder only, orders processes.
struct ProjectLock::Holder {
  std::recursive_mutex mutex;
  int depth = 0;  // guarded by `mutex`
  std::optional<platform::FileLock> fileLock;
};

namespace {

std::shared_ptr<ProjectLock::Holder> holderFor(const std::string& projectDir) {
  static std::mutex registryMutex;
  static std::map<std::string, std::shared_ptr<ProjectLock::Holder>> registry;
  const std::lock_guard guard(registryMutex);
  auto& holder = registry[path::Clean(projectDir)];
  if (!holder) holder = std::make_shared<ProjectLock::Holder>();
  return holder;
}

}  // namespace

Result<ProjectLock> ProjectLock::Acquire(const std::string& projectDir,
                                         const OperationControl& control,
                                         std::string_view project) {
  const std::string name = project.empty() ? path::Base(projectDir) : std::string(project);
  auto holder = holderFor(projectDir);
  const std::string lockFile = path::Join(projectDir, kProjectLockFile);
  // Tries both locks without blocking; true once both are held.
  const auto tryBoth = [&]() -> Result<bool> {
    // Succeeds again on the thread that already holds the mutex; depth is then above zero, so a
    // nested Acquire takes it from 1 to 2 and leaves the file lock alone.
    if (!holder->mutex.try_lock()) return false;
    if (holder->depth == 0) {
      auto fileLock = platform::FileLock::TryAcquire(lockFile);
      // The mutex must not stay locked between tries: other threads would be shut out, with no
      // ProjectLock to unlock it.
      if (!fileLock || !*fileLock) holder->mutex.unlock();
      if (!fileLock) return FailWrap("lock project", fileLock.error());
      if (!*fileLock) return false;
      holder->fileLock = std::move(**fileLock);
    }
    ++holder->depth;
    return true;
  };
  TRY(WaitForLock(tryBoth, control, name,
                  Error::Of(ErrBusy, fmt::format("project {} is busy", Quote(name)))));
  return ProjectLock(std::move(holder), path::Clean(projectDir));
}

Status ProjectLock::CheckHolds(const std::string& projectDir) const {
  if (holder_ && folder_ == path::Clean(projectDir)) return Ok();
  return Fail(fmt::format("work on backup folder {} without its project lock (held: {})",
                          projectDir, holder_ ? folder_ : "none"));
}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
  if (this != &other) {
    // Gives back the level held so far; overwriting holder_ alone would leave its mutex locked and
    // its depth counted.
    release();
    holder_ = std::move(other.holder_);
    folder_ = std::move(other.folder_);
  }
  return *this;
}

ProjectLock::~ProjectLock() { release(); }

void ProjectLock::release() {
  if (!holder_) return;
  // Reset while the mutex is still held, since it guards depth and keeps another thread from
  // storing a new file lock here in between.
  if (--holder_->depth == 0) holder_->fileLock.reset();
  holder_->mutex.unlock();
  holder_.reset();
}

}  // namespace kestrova
