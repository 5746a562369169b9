/*
 * Prepares a backup folder in steps: it is created, locked and laid out, then marked with a
 * snapshot format, and the first step that fails ends the run.
 */
#include "service/backup_layout.h"

#include "platform/file.h"
#include "service/error_kinds.h"
#include "service/repo_formats.h"
#include "store/catalogue.h"
#include "store/layout.h"
#include "store/project_lock.h"

namespace kestrova {

Status layOutBackupFolder(const ProjectConfig& project) {
  TRY_WRAP("create backup directory " + project.BackupDir, platform::MakeDirs(project.BackupDir));
  TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(project.BackupDir, {}, project.Name));
  TRY(EnsureProjectLayout(project, lock));
  return Ok();
}

Status prepareNewBackupFolder(const ProjectConfig& project, int64_t format) {
  TRY(layOutBackupFolder(project));
  Status prepared = prepareBackupFormat(project.BackupDir, format);
  if (!prepared) {
    // Snapshots of the other format stay as they are: they need a migration.
    auto held = ListSnapshots(project.BackupDir);
    // Only a folder known to hold snapshots gets this error kind; if listing fails or finds none,
    // the original error goes back.
    if (held && !held->empty()) return Fail(Error::Of(ErrFormatHeld, prepared.error().Message()));
  }
  return prepared;
}

}  // namespace kestrova
