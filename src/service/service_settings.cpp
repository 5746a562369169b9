// Global settings, moving every project's backups to a new root, the start-on-boot entry and
// the remembered watching state.

#include <fmt/format.h>

#include "service/backup_move.h"
#include "service/backup_move_lock.h"
#include "service/backup_placement.h"
#include "platform/folder_tree.h"
#include "service/error_kinds.h"
#include "service/project_checks.h"
#include "service/service_impl.h"
#include "platform/path.h"
#include "base/text.h"
#include "config/defaults.h"
#include "platform/file.h"
#include "platform/start_on_boot.h"

namespace kestrova {
namespace {

// The folder name a project keeps below the new root: its current one when usable.
std::string backupFolderName(const ProjectConfig& project) {
  const std::string_view dir = TrimSpace(project.BackupDir);
  const std::string base = dir.empty() ? std::string() : path::Base(dir);
  if (base.empty() || base == "." || base == ".." || base == "/") return sanitizeName(project.Name);
  return base;
}

// Values equal to the old global value (or unset) follow the global value; others are the
// project's own.
void syncProjectTimingSettings(Config& cfg, int64_t oldInterval, int64_t oldDebounce) {
  for (ProjectConfig& project : cfg.Projects) {
    if (project.ScanIntervalSecs <= 0 || project.ScanIntervalSecs == oldInterval) {
      project.ScanIntervalSecs = cfg.ScanIntervalSeconds;
    }
    if (project.DebounceSeconds <= 0 || project.DebounceSeconds == oldDebounce) {
      project.DebounceSeconds = cfg.DebounceSeconds;
    }
  }
}

// The configuration as it was before the change, naming each backup folder where it is now.
Status recordMovedFolders(Config before, const Config& after) {
  for (size_t i = 0; i < before.Projects.size() && i < after.Projects.size(); ++i) {
    before.Projects[i].BackupDir = after.Projects[i].BackupDir;
  }
  if (before == after) return Ok();
  TRY(Save(before));
  return Ok();
}

}  // namespace

// Moves every project's folder below `newRoot`, in configuration order; config.json names each
// one's new place as soon as its copy is whole, before its old folder goes, keeping every other
// setting as it was until the end. Stops at the first failure, and before the next project when
// asked to stop (one in the middle of a copy is left where it was). Nothing moves when two
// projects would share a folder there or a folder would overlap a project root.
Status Service::Impl::migrateProjectBackups(Config& cfg, const Config& before, const std::string& newRoot,
                                      const OperationControl& control) {
  std::vector<ProjectPlace> planned;
  for (const ProjectConfig& project : cfg.Projects) {
    planned.push_back({project.Name, project.Root, path::Join(newRoot, backupFolderName(project))});
  }
  for (size_t i = 0; i < planned.size(); ++i) {
    std::vector<ProjectPlace> others = planned;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    TRY_WRAP("migrate project " + planned[i].name, checkBackupPlace(planned[i], others));
  }
  TRY_WRAP("create backup root", platform::MakeDirs(newRoot));
  size_t moved = 0;
  const auto stopped = [&] {
    return Fail(Error::Of(ErrStopped, fmt::format("migration stopped after {} of {} project(s); "
                                                  "the others stay where they were",
                                                  moved, cfg.Projects.size())));
  };
  std::vector<BackupMove> journal;
  for (size_t i = 0; i < cfg.Projects.size(); ++i) {
    if (control.stop.stop_requested()) return stopped();
    ProjectConfig& project = cfg.Projects[i];
    const std::string old = project.BackupDir;
    const auto recordNewPlace = [&]() -> Status {
      project.BackupDir = planned[i].backupDir;
      Status recorded = recordMovedFolders(before, cfg);
      if (!recorded) project.BackupDir = old;
      return recorded;
    };
    auto done = MoveBackupFolder({old, planned[i].backupDir}, project.Name, journal,
                                 recordNewPlace, control);
    if (!done && done.error().Is(ErrStopped)) return stopped();
    TRY_WRAP("migrate project " + project.Name, done);
    if (!done->empty()) {
      logBackend("remove old backup dir failed project={} dir={}", project.Name, *done);
    }
    ++moved;
  }
  return Ok();
}

Status Service::Impl::settleUnfinishedMoves() {
  return SettleUnfinishedMoves(moveLog());
}

Result<SettingsView> Service::LoadSettings() {
  impl->callObserver("LoadSettings");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  const Config& cfg = loaded.config;
  bool startOnBoot = cfg.StartOnBoot;
  // A failing query keeps the configuration's word; a missing entry that should be there is
  // written again.
  if (auto enabled = platform::IsStartOnBootEnabled()) {
    startOnBoot = *enabled;
    if (cfg.StartOnBoot && !*enabled) startOnBoot = platform::SetStartOnBoot(true).has_value();
  }
  return SettingsView{.BackupRoot = cfg.BackupRoot,
                      .MinimizeToTrayOnClose = cfg.MinimizeToTrayOnClose,
                      .StartOnBoot = startOnBoot,
                      .ResumeWatchingOnLaunch = cfg.ResumeWatchingOnLaunch,
                      .ScanIntervalSeconds = cfg.ScanIntervalSeconds,
                      .DebounceSeconds = cfg.DebounceSeconds,
                      .NewProject = DefaultProjectSettings(cfg),
                      .NewProjectFormat = cfg.NewProjectFormat};
}

Result<SettingsView> Service::UpdateSettings(const UpdateSettingsOptions& options,
                                             const OperationControl& control) {
  impl->callObserver("UpdateSettings");
  std::unique_lock configLock(impl->configMu);
  // Held until every folder is where the saved configuration says, for every process.
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire(control));
  TRY(impl->settleUnfinishedMoves());
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  const Config before = cfg;
  const std::string_view requested = TrimSpace(options.BackupRoot);
  // A relative root would follow whatever folder the program was started in.
  if (!requested.empty()) TRY(checkAbsoluteFolder("backup root", requested));
  TRY_ASSIGN_WRAP(const std::string newRoot, "resolve backup root",
                  platform::AbsPath(requested.empty() ? cfg.BackupRoot : std::string(requested)));
  // A project inside the backup root would back up its own backups. (A backup root inside a
  // project is left out of its scans, and a migration checks each backup folder's place.)
  for (const ProjectConfig& project : cfg.Projects) {
    std::string below;
    if (!path::Same(before.BackupRoot, newRoot) && path::RelativeBelow(newRoot, project.Root, below)) {
      return Fail(Error::Of(ErrInBackupRoot,
                            fmt::format("backup root {} holds the folder of project {}",
                                        Quote(newRoot), Quote(project.Name))));
    }
  }

  cfg.BackupRoot = newRoot;
  cfg.MinimizeToTrayOnClose = options.MinimizeToTrayOnClose;
  cfg.StartOnBoot = options.StartOnBoot;
  cfg.ResumeWatchingOnLaunch = options.ResumeWatchingOnLaunch;
  if (options.ScanIntervalSeconds > 0) cfg.ScanIntervalSeconds = options.ScanIntervalSeconds;
  if (options.DebounceSeconds > 0) cfg.DebounceSeconds = options.DebounceSeconds;
  if (options.NewProjectFormat != 0) cfg.NewProjectFormat = options.NewProjectFormat;
  syncProjectTimingSettings(cfg, before.ScanIntervalSeconds, before.DebounceSeconds);

  if (options.MigrateBackupRoot && !path::Same(before.BackupRoot, newRoot)) {
    Status migrated = impl->migrateProjectBackups(cfg, before, newRoot, control);
    // Every move is recorded or undone by now, whatever the outcome.
    TRY(SaveBackupMoveJournal({}));
    TRY(migrated);
  }
  TRY_WRAP("set start on boot", platform::SetStartOnBoot(options.StartOnBoot));
  TRY(Save(cfg));
  configLock.unlock();
  for (const ProjectConfig& project : cfg.Projects) TRY(impl->layOutProject(project));
  return LoadSettings();
}

Result<AppState> Service::LoadAppState() {
  impl->callObserver("LoadAppState");
  TRY_ASSIGN(LoadedAppState loaded, kestrova::LoadAppState());
  return loaded.state;
}

Status Service::SaveWatchingState(bool watching) {
  impl->callObserver("SaveWatchingState");
  const std::lock_guard configLock(impl->configMu);
  TRY_ASSIGN(LoadedAppState loaded, kestrova::LoadAppState());
  loaded.state.Watching = watching;
  TRY(SaveAppState(loaded.state));
  return Ok();
}

}  // namespace kestrova
