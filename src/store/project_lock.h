#pragma once
// Keeps the snapshot, retention and folder operations of one project from overlapping, between
// threads of this process and between processes (a command-line run beside the desktop).

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova {

class ProjectLock {
 public:
  // Waits until no other thread or process holds the lock of the backup folder `projectDir`,
  // which must exist: a missing one is never created here (a folder being moved must not be
  // made again), and the error then is a not-exist error; so is a folder that moves away while
  // this waits (its lock file goes with it). A thread that already holds it may take it again.
  // While another holder keeps it, reports the phase of waiting for `project` (default: the
  // folder's name) and gives up with ErrBusy ("project %q is busy") when `control` asks to stop.
  static Result<ProjectLock> Acquire(const std::string& projectDir,
                                     const OperationControl& control = {},
                                     std::string_view project = {});

  // Fails unless this is the lock of `projectDir`: the work of a project is done under the
  // lock its caller took, and a lock of another folder protects nothing.
  Status CheckHolds(const std::string& projectDir) const;

  ProjectLock(ProjectLock&& other) noexcept = default;
  ProjectLock& operator=(ProjectLock&& other) noexcept;
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;
  ~ProjectLock();

  struct Holder;

 private:
  ProjectLock(std::shared_ptr<Holder> holder, std::string folder)
      : holder_(std::move(holder)), folder_(std::move(folder)) {}
  void release();
  std::shared_ptr<Holder> holder_;
  std::string folder_;  // cleaned
};

// The lock file inside a backup folder.
inline constexpr const char* kProjectLockFile = ".lock";

}  // namespace kestrova
