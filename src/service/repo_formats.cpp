// The use cases of repository formats: the format of a new project's backup folder,
// migration between formats, verification.

#include <fmt/format.h>

#include "service/configured_projects.h"
#include "service/project_selection.h"
#include "service/repo_formats.h"
#include "service/service_impl.h"
#include "store/catalogue.h"
#include "store/migrate_format.h"

namespace kestrova {

Status prepareBackupFormat(const std::string& backupDir, int64_t format) {
  TRY_ASSIGN(const RepoFormat wanted, RepoFormatFromNumber(format));
  TRY_ASSIGN(const RepoFormat held, ReadRepoFormat(backupDir));
  // A folder already in the wanted format passes here whether or not it holds snapshots, and its
  // mark is not rewritten.
  if (held == wanted) return Ok();
  // A folder that already holds snapshots keeps its format until it is migrated.
  auto existing = ListSnapshots(backupDir);
  // With format 1 held and 2 wanted, a single snapshot is enough to refuse, because a new mark
  // would no longer describe the snapshots beside it.
  if (existing && !existing->empty()) {
    return Fail(fmt::format("backup folder {} holds format {} snapshots; migrate it instead",
                            backupDir, static_cast<int>(held)));
  }
  return WriteRepoFormat(backupDir, wanted);
}

Status Service::MigrateFormat(std::string_view name, int64_t format,
                              const OperationControl& control) {
  // The number is checked before the configuration is read or a lock taken, so a bad format ends
  // without touching the project.
  TRY_ASSIGN(const RepoFormat target, RepoFormatFromNumber(format));
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  // From here on `locked.project` is used in place of the copy looked up before the lock. `locked`
  // has to live until the migration returns, as both steps below work under its lock.
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, impl->moveLog(), control));
  TRY_ASSIGN(const Paths paths, EnsureProjectLayout(locked.project, locked.lock));
  return MigrateRepoFormat(locked.lock, paths, target, control);
}

Result<std::vector<ProjectVerification>> Service::Verify(std::string_view name,
                                                         const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  // Without this an empty name would select nothing and return an empty list, which reads like a
  // successful verification.
  if (loaded.config.Projects.empty()) return Fail("no projects configured");
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  std::vector<ProjectVerification> verified;
  for (const ProjectConfig& project : projects) {
    // One project is locked at a time: `locked` goes out of scope at the end of each round, before
    // the next project is locked. An error ends the whole run and drops the reports gathered so
    // far.
    TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, impl->moveLog(), control));
    TRY_ASSIGN(VerifyReport report,
               VerifyBackups(locked.lock, locked.project.BackupDir, control));
    verified.push_back({locked.project.Name, locked.project.BackupDir, std::move(report)});
  }
  return verified;
}

}  // namespace kestrova
