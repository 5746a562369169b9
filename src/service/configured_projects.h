#pragma once
// The configuration file's answers to a writer that holds a copy of a project read earlier
// (a watch, or an operation in another process than the one that moved its backups).

#include <functional>
#include <string>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "store/current_project.h"

namespace kestrova {

// Lines for the backend log about backup moves that a dead mover left and that were settled.
using MoveLog = std::function<void(const std::string&)>;

// Reads config.json on every question; a missing folder is created under the backup move lock,
// after settling what a dead mover left (its lines go to `log`).
ProjectLookup configuredProjectLookup(MoveLog log);

// The lock of the backup folder that config.json names now for the project called `seen.Name`,
// with the project as configured now; "project %q not found" when it is gone.
Result<LockedProject> lockConfiguredProject(const ProjectConfig& seen, MoveLog log,
                                            const OperationControl& control = {});

}  // namespace kestrova
