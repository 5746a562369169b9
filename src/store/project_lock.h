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
  // Creates the backup folder `projectDir` when missing and waits until no other thread or
  // process holds its lock. A thread that already holds it may take it again.
  static Result<ProjectLock> Acquire(const std::string& projectDir);
  // As Acquire, but while another holder keeps it, reports the phase "waiting for <project>"
  // and gives up with ErrBusy ("project %q is busy") when `control` asks to stop.
  static Result<ProjectLock> Acquire(const std::string& projectDir,
                                     const OperationControl& control, std::string_view project);
  // As Acquire, for a folder that must exist already: a missing one is not created, and the
  // error then is a not-exist error; so is a folder that moves away while this waits (its
  // lock file goes with it). `project` names the wait (default: the folder's name).
  static Result<ProjectLock> AcquireExisting(const std::string& projectDir,
                                             const OperationControl& control = {},
                                             std::string_view project = {});

  ProjectLock(ProjectLock&& other) noexcept = default;
  ProjectLock& operator=(ProjectLock&& other) noexcept;
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;
  ~ProjectLock();

  struct Holder;

 private:
  explicit ProjectLock(std::shared_ptr<Holder> holder) : holder_(std::move(holder)) {}
  void release();
  std::shared_ptr<Holder> holder_;
};

// The lock file inside a backup folder.
inline constexpr const char* kProjectLockFile = ".lock";

}  // namespace kestrova
