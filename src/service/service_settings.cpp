// Global settings, moving every project's backups to a new root, the start-on-boot entry and
// the remembered watching state.

#include <fmt/format.h>

#include "service/backup_move_lock.h"
#include "service/backup_placement.h"
#include "service/folder_ops.h"
#include "service/service.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/start_on_boot.h"
#include "store/layout.h"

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

// Moves every project's folder below `newRoot`, in configuration order, and records the new
// place in `cfg` as each one arrives; stops at the first failure, and before the next project
// when asked to stop (one in the middle of a copy is left where it was). Nothing moves when two
// projects would share a folder there or a folder would overlap a project root.
Status migrateProjectBackups(Config& cfg, const std::string& newRoot,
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
  for (size_t i = 0; i < cfg.Projects.size(); ++i) {
    if (control.stop.stop_requested()) return stopped();
    ProjectConfig& project = cfg.Projects[i];
    const std::string& target = planned[i].backupDir;
    if (!samePath(project.BackupDir, target)) {
      Status done = moveBackupDir(project.BackupDir, target, control, project.Name);
      if (!done && done.error().Is(ErrStopped)) return stopped();
      TRY_WRAP("migrate project " + project.Name, done);
    }
    project.BackupDir = target;
    ++moved;
  }
  return Ok();
}

// After a failure that follows moved folders, the file keeps every setting as it was but
// names the folders where they now are, so configuration and disk agree.
Status recordMovedFolders(Config before, const Config& after) {
  for (size_t i = 0; i < before.Projects.size() && i < after.Projects.size(); ++i) {
    before.Projects[i].BackupDir = after.Projects[i].BackupDir;
  }
  if (before == after) return Ok();
  TRY(Save(before));
  return Ok();
}

}  // namespace

Result<SettingsView> Service::LoadSettings() {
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
                      .DebounceSeconds = cfg.DebounceSeconds};
}

Result<SettingsView> Service::UpdateSettings(const UpdateSettingsOptions& options,
                                             const OperationControl& control) {
  std::unique_lock configLock(configMu);
  // Held until every folder is where the saved configuration says, for every process.
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire(control));
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  const Config before = cfg;
  const std::string_view requested = TrimSpace(options.BackupRoot);
  TRY_ASSIGN_WRAP(const std::string newRoot, "resolve backup root",
                  absPath(requested.empty() ? cfg.BackupRoot : std::string(requested)));

  cfg.BackupRoot = newRoot;
  cfg.MinimizeToTrayOnClose = options.MinimizeToTrayOnClose;
  cfg.StartOnBoot = options.StartOnBoot;
  cfg.ResumeWatchingOnLaunch = options.ResumeWatchingOnLaunch;
  if (options.ScanIntervalSeconds > 0) cfg.ScanIntervalSeconds = options.ScanIntervalSeconds;
  if (options.DebounceSeconds > 0) cfg.DebounceSeconds = options.DebounceSeconds;
  syncProjectTimingSettings(cfg, before.ScanIntervalSeconds, before.DebounceSeconds);

  const auto keepMovedFolders = [&](const Error& failure) -> Error {
    if (auto recorded = recordMovedFolders(before, cfg); !recorded) {
      logBackend("save moved backup dirs failed err={}", recorded.error().Message());
    }
    return failure;
  };
  if (options.MigrateBackupRoot && !samePath(before.BackupRoot, newRoot)) {
    if (auto migrated = migrateProjectBackups(cfg, newRoot, control); !migrated) {
      return Fail(keepMovedFolders(migrated.error()));
    }
  }
  if (auto set = platform::SetStartOnBoot(options.StartOnBoot); !set) {
    return Fail(keepMovedFolders(Error::Wrap("set start on boot", set.error())));
  }
  TRY(Save(cfg));
  configLock.unlock();
  for (const ProjectConfig& project : cfg.Projects) TRY(EnsureProjectLayout(project));
  return LoadSettings();
}

Result<AppState> Service::LoadAppState() {
  TRY_ASSIGN(LoadedAppState loaded, kestrova::LoadAppState());
  return loaded.state;
}

Status Service::SaveWatchingState(bool watching) {
  const std::lock_guard configLock(configMu);
  TRY_ASSIGN(LoadedAppState loaded, kestrova::LoadAppState());
  loaded.state.Watching = watching;
  TRY(SaveAppState(loaded.state));
  return Ok();
}

}  // namespace kestrova
