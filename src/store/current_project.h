#pragma once
// Finding a project's backup folder as the configuration names it now, for a writer that holds
// an older copy of the project: a watch started before the folder moved, or a command that
// loaded the configuration before another process moved it. Such a writer must neither write
// into the old folder nor create it again.

#include <functional>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "store/project_lock.h"

namespace kestrova {

// The configuration's answers; the store never reads the configuration itself, whoever owns
// it (the service) supplies them.
struct ProjectLookup {
  using Answer = Result<std::optional<ProjectConfig>>;
  // The project of that name as configured now; none when no project has that name.
  std::function<Answer(std::string_view name)> current;
  // As `current`, and creates the backup folder it names when missing, at a moment when no
  // configuration change can move or remove backup folders.
  std::function<Answer(std::string_view name, const OperationControl& control)> currentWithFolder;
};

struct LockedProject {
  ProjectLock lock;
  ProjectConfig project;  // as configured when the lock was taken
};

// Takes the project lock of the backup folder that the configuration names now for the project
// called `seen.Name`, and returns it with the project as configured now (settings may have
// changed since `seen` was read); none when no project has that name any more. The lock is
// taken on existing folders only and the configuration is read again while it is held, so an
// answer is never out of date while the lock is held; a missing folder is created only through
// `lookup.currentWithFolder`. A folder that moves while this waits for its lock is looked up
// again, not reported as missing.
Result<std::optional<LockedProject>> LockCurrentProject(const ProjectConfig& seen,
                                                        const ProjectLookup& lookup,
                                                        const OperationControl& control = {});

}  // namespace kestrova
