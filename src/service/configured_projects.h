#pragma once
// The configuration file's answers to a writer that holds a copy of a project read earlier
// (a watch, or an operation in another process than the one that moved its backups).

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "store/current_project.h"

namespace kestrova {

// Reads config.json on every question; a missing folder is created under the backup move lock.
ProjectLookup configuredProjectLookup();

// The lock of the backup folder that config.json names now for the project called `seen.Name`,
// with the project as configured now; "project %q not found" when it is gone.
Result<LockedProject> lockConfiguredProject(const ProjectConfig& seen,
                                            const OperationControl& control = {});

}  // namespace kestrova
