// Manual snapshots, restores, pruning and deletion of single snapshots.

#include "service/configured_projects.h"
#include "service/project_selection.h"
#include "service/service.h"
#include "project/rules.h"
#include "retention/retention.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"

namespace kestrova {

Result<std::vector<kestrova::Snapshot>> Service::Snapshot(std::string_view name,
                                                          std::string_view reason,
                                                          const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  if (loaded.config.Projects.empty()) return Fail("no projects configured");
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  std::vector<kestrova::Snapshot> snapshots;
  snapshots.reserve(projects.size());
  for (const ProjectConfig& project : projects) {
    TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, moveLog(), control));
    TRY_ASSIGN(kestrova::Snapshot snapshot, SnapshotProject(locked.project, reason, control));
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

Result<Service::ProjectSnapshot> Service::loadProjectSnapshot(std::string_view name,
                                                              std::string_view snapshotID) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(kestrova::Snapshot snapshot, LoadSnapshotByID(project.BackupDir, snapshotID));
  return ProjectSnapshot{std::move(project), std::move(snapshot), std::nullopt};
}

Result<Service::ProjectSnapshot> Service::lockProjectSnapshot(std::string_view name,
                                                              std::string_view snapshotID,
                                                              const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig seen, projectNamed(loaded.config, name));
  TRY_ASSIGN(LockedProject locked, lockConfiguredProject(seen, moveLog(), control));
  TRY_ASSIGN(kestrova::Snapshot snapshot, LoadSnapshotByID(locked.project.BackupDir, snapshotID));
  return ProjectSnapshot{std::move(locked.project), std::move(snapshot), std::move(locked.lock)};
}

Result<kestrova::Snapshot> Service::LoadSnapshot(std::string_view name,
                                                 std::string_view snapshotID) {
  TRY_ASSIGN(ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  return std::move(loaded.snapshot);
}

Result<restore::Preview> Service::Restore(std::string_view name, std::string_view snapshotID,
                                          restore::Options options,
                                          const OperationControl& control) {
  // A preview writes nothing and takes no lock.
  TRY_ASSIGN(const ProjectSnapshot loaded, options.PreviewOnly
                                               ? loadProjectSnapshot(name, snapshotID)
                                               : lockProjectSnapshot(name, snapshotID, control));
  if (options.ProjectRoot.empty()) options.ProjectRoot = loaded.project.Root;
  if (options.BackupDir.empty()) options.BackupDir = loaded.project.BackupDir;
  if (!options.Rules) options.Rules = FromConfig(loaded.project);
  return restore::Apply(loaded.snapshot, options, control);
}

Result<restore::Preview> Service::PreviewRestore(std::string_view name,
                                                 std::string_view snapshotID,
                                                 restore::Options options,
                                                 const OperationControl& control) {
  options.PreviewOnly = true;
  return Restore(name, snapshotID, std::move(options), control);
}

Result<int64_t> Service::CleanupSnapshots(std::string_view name, int64_t keep,
                                          const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, moveLog(), control));
  return retention::PruneSnapshots(locked.project, keep, false, control);
}

Result<std::map<std::string, int64_t>> Service::CleanupProjects(std::string_view name,
                                                                int64_t keep,
                                                                const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  std::map<std::string, int64_t> removed;
  for (const ProjectConfig& project : projects) {
    TRY_ASSIGN_WRAP(const LockedProject locked, "cleanup project " + project.Name,
                    lockConfiguredProject(project, moveLog(), control));
    TRY_ASSIGN_WRAP(removed[project.Name], "cleanup project " + project.Name,
                    retention::PruneSnapshots(locked.project, keep, false, control));
  }
  return removed;
}

Status Service::DeleteSnapshot(std::string_view name, std::string_view snapshotID,
                               const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, moveLog(), control));
  return retention::DeleteSnapshot(locked.project, std::string(snapshotID), control);
}

}  // namespace kestrova
