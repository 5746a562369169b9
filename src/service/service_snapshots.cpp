// Manual snapshots, loading one, pruning and deletion of single snapshots.

#include "service/configured_projects.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "retention/retention.h"
#include "scan/possible_secrets.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"

namespace kestrova {

// Each call reads the configuration afresh and resolves the given name to one project or a
// selection of them. Calls that change a backup folder then take that project's lock and pass it,
// with the project that came back with the lock, to the store or retention layer. Loading a
// version comes in two forms, one without a lock and one whose result carries the lock on to its
// caller. Calls over several projects work through them one at a time and stop at the first
// failure.
Result<std::vector<kestrova::Snapshot>> Service::Snapshot(std::string_view name,
                                                          std::string_view reason,
                                                          const OperationControl& control) {
  impl->callObserver("Snapshot");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  if (loaded.config.Projects.empty()) return Fail("no projects configured");
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  std::vector<kestrova::Snapshot> snapshots;
  snapshots.reserve(projects.size());
  for (const ProjectConfig& project : projects) {
    // Inside the lambda a failed lock and a failed snapshot both end up in one result, so either
    // is recorded against the project below; a TRY directly in the loop would leave the method
    // before that. The locked project also goes out of scope here, before the recording.
    const auto take = [&]() -> Result<kestrova::Snapshot> {
      TRY_ASSIGN(const LockedProject locked,
                 lockConfiguredProject(project, impl->moveLog(), control));
      return SnapshotProject(locked.project, reason, locked.lock, control);
    };
    Result<kestrova::Snapshot> snapshot = take();
    // A manual backup says as much about the project's health as an automatic one.
    impl->recordBackup(project.Name, reason,
                       snapshot ? Ok() : Status(std::unexpected(snapshot.error())));
    // Ends the whole call: if the second of three projects fails, the first one's version stays
    // stored but is not reported, and the third is not tried.
    TRY(snapshot);
    // Must come before the move below, which empties the snapshot's file list.
    impl->notePossibleSecrets(project.Name, PossibleSecretsAmong(snapshot->Files));
    snapshots.push_back(std::move(*snapshot));
  }
  return snapshots;
}

// Takes no lock, which the empty last member tells the caller.
Result<ProjectSnapshot> Service::Impl::loadProjectSnapshot(std::string_view name,
                                                              std::string_view snapshotID) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(kestrova::Snapshot snapshot, LoadSnapshotByID(project.BackupDir, snapshotID));
  return ProjectSnapshot{std::move(project), std::move(snapshot), std::nullopt};
}

// The lock moves into the result, so it lasts as long as the caller keeps that result.
Result<ProjectSnapshot> Service::Impl::lockProjectSnapshot(std::string_view name,
                                                              std::string_view snapshotID,
                                                              const OperationControl& control) {
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig seen, projectNamed(loaded.config, name));
  TRY_ASSIGN(LockedProject locked, lockConfiguredProject(seen, moveLog(), control));
  // Read only once the lock is held, and from the locked project's folder, since `seen` dates from
  // before the wait for the lock.
  TRY_ASSIGN(kestrova::Snapshot snapshot, LoadSnapshotByID(locked.project.BackupDir, snapshotID));
  return ProjectSnapshot{std::move(locked.project), std::move(snapshot), std::move(locked.lock)};
}

Result<kestrova::Snapshot> Service::LoadSnapshot(std::string_view name,
                                                 std::string_view snapshotID) {
  impl->callObserver("LoadSnapshot");
  TRY_ASSIGN(ProjectSnapshot loaded, impl->loadProjectSnapshot(name, snapshotID));
  // A member of a local is not moved implicitly on return; without the move the snapshot would be
  // copied.
  return std::move(loaded.snapshot);
}

Result<int64_t> Service::CleanupSnapshots(std::string_view name, int64_t keep,
                                          const OperationControl& control) {
  impl->callObserver("CleanupSnapshots");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, impl->moveLog(), control));
  return retention::PruneSnapshots(locked.project, keep, false, locked.lock, control);
}

// The counts removed are keyed by project name. A failure returns the error alone, although
// projects earlier in the order have already been pruned.
Result<std::map<std::string, int64_t>> Service::CleanupProjects(std::string_view name,
                                                                int64_t keep,
                                                                const OperationControl& control) {
  impl->callObserver("CleanupProjects");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  std::map<std::string, int64_t> removed;
  for (const ProjectConfig& project : projects) {
    // Scoped to one pass of the loop, so no two projects are locked at once by this call.
    TRY_ASSIGN_WRAP(const LockedProject locked, "cleanup project " + project.Name,
                    lockConfiguredProject(project, impl->moveLog(), control));
    TRY_ASSIGN_WRAP(removed[project.Name], "cleanup project " + project.Name,
                    retention::PruneSnapshots(locked.project, keep, false, locked.lock, control));
  }
  return removed;
}

// Whether the version exists is not looked at here but left to the retention call, which runs
// under the lock.
Status Service::DeleteSnapshot(std::string_view name, std::string_view snapshotID,
                               const OperationControl& control) {
  impl->callObserver("DeleteSnapshot");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, impl->moveLog(), control));
  return retention::DeleteSnapshot(locked.project, std::string(snapshotID), locked.lock, control);
}

}  // namespace kestrova
