/*
 * Answers, from a freshly loaded configuration, where a project's backups belong now, and locks
 * that place for a writer. The lookup has two questions: a plain read, and one that also creates
 * the folder while holding the backup move lock. lockConfiguredProject hands both to
 * LockCurrentProject, after giving unfinished moves a chance to be settled.
 */
#include "service/configured_projects.h"

#include "service/backup_move.h"
#include "service/backup_move_lock.h"
#include "service/project_selection.h"
#include "platform/file.h"

namespace kestrova {
namespace {

ProjectLookup::Answer configuredProject(std::string_view name) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  const ProjectConfig* project = loaded.config.ProjectByName(name);
  if (project == nullptr) return std::optional<ProjectConfig>();
  // Returns a copy, because `loaded` ends with this call. A project that is gone gives an empty
  // optional, not an error.
  return std::optional<ProjectConfig>(*project);
}

// Under the move lock no mover is between moving a folder and saving its new place, so once a
// dead mover's leftovers are settled, the folder named now is the one to create.
ProjectLookup::Answer configuredProjectWithFolder(std::string_view name,
                                                  const OperationControl& control,
                                                  const MoveLog& log) {
  // The lock is held until return, so it also covers the folder creation. It is not re-entrant: a
  // caller already holding it must not get here.
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire(control, name));
  TRY(SettleUnfinishedMoves(log));
  TRY_ASSIGN(std::optional<ProjectConfig> project, configuredProject(name));
  if (project) {
    TRY_WRAP("create backup directory " + project->BackupDir,
             platform::MakeDirs(project->BackupDir));
  }
  return project;
}

}  // namespace

ProjectLookup configuredProjectLookup(MoveLog log) {
  return ProjectLookup{
      .current = configuredProject,
      .currentWithFolder = [log = std::move(log)](std::string_view name,
                                                  const OperationControl& control) {
        return configuredProjectWithFolder(name, control, log);
      }};
}

Result<LockedProject> lockConfiguredProject(const ProjectConfig& seen, MoveLog log,
                                            const OperationControl& control) {
  TRY(SettleUnfinishedMovesIfIdle(log));
  TRY_ASSIGN(std::optional<LockedProject> locked,
             LockCurrentProject(seen, configuredProjectLookup(std::move(log)), control));
  // An empty result means the configuration no longer has the project, which becomes an error only
  // here.
  if (!locked) return Fail(projectNotFound(seen.Name));
  return std::move(*locked);
}

}  // namespace kestrova
