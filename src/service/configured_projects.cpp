#include "service/configured_projects.h"

#include "service/backup_move_lock.h"
#include "service/project_selection.h"
#include "platform/file.h"

namespace kestrova {
namespace {

ProjectLookup::Answer configuredProject(std::string_view name) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  const ProjectConfig* project = loaded.config.ProjectByName(name);
  if (project == nullptr) return std::optional<ProjectConfig>();
  return std::optional<ProjectConfig>(*project);
}

// Under the move lock no mover is between moving a folder and saving its new place, so the
// folder named now is the one to create.
ProjectLookup::Answer configuredProjectWithFolder(std::string_view name,
                                                  const OperationControl& control) {
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire(control, name));
  TRY_ASSIGN(std::optional<ProjectConfig> project, configuredProject(name));
  if (project) {
    TRY_WRAP("create backup directory " + project->BackupDir,
             platform::MakeDirs(project->BackupDir));
  }
  return project;
}

}  // namespace

ProjectLookup configuredProjectLookup() {
  return ProjectLookup{.current = configuredProject,
                       .currentWithFolder = configuredProjectWithFolder};
}

Result<LockedProject> lockConfiguredProject(const ProjectConfig& seen,
                                            const OperationControl& control) {
  TRY_ASSIGN(std::optional<LockedProject> locked,
             LockCurrentProject(seen, configuredProjectLookup(), control));
  if (!locked) return Fail(projectNotFound(seen.Name));
  return std::move(*locked);
}

}  // namespace kestrova
