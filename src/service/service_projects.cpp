// Adding, editing, pausing and deleting projects; a project's backup folder follows its name.

#include <fmt/format.h>

#include <optional>

#include "service/backup_layout.h"
#include "service/backup_move.h"
#include "service/backup_move_lock.h"
#include "service/backup_placement.h"
#include "platform/folder_tree.h"
#include "service/backup_trash.h"
#include "service/configured_projects.h"
#include "service/error_kinds.h"
#include "service/project_checks.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "platform/path.h"
#include "base/text.h"
#include "config/defaults.h"
#include "platform/file.h"
#include "store/layout.h"
#include "store/project_lock.h"

namespace kestrova {
namespace {

// Edits the projects stored in the configuration and keeps the backup folders on disk in step with
// them. The operations that change a project hold configMu from loading to saving, so two of them
// in this process cannot overwrite each other's edits. Where backup folders may move or go, the
// backup move lock follows configMu, and unfinished moves are settled before the configuration is
// loaded. An update saves either in place or from within the folder move. A deletion saves first,
// then stages the folders in the trash and leaves their removal to a background task.
constexpr std::string_view kTrashDirName = ".deleted-projects";

// Moves `folder` to the trash under its project lock, so no snapshot is written into it on
// the way; a folder that does not exist is left alone (the lock would not create it).
Result<std::string> stageLocked(const std::string& trash, std::string_view name,
                                const std::string& folder, int index,
                                const OperationControl& control) {
  auto lock = ProjectLock::Acquire(folder, control, name);
  if (!lock) {
    // The empty string reports success with nothing staged, and DeleteProject then schedules no
    // removal for this folder.
    if (lock.error().IsNotExist()) return std::string();
    return Fail(lock.error());
  }
  return stageBackupDirForDeletion(trash, name, folder, index);
}

// The settings an update gives, over the project's: see UpdateProjectOptions.
void applySettings(ProjectSettings& project, const ProjectSettings& given) {
  // An extension list that is empty after cleaning keeps the current one, whereas empty
  // ExcludeDirs or ExcludeFileGlobs below clear theirs. IncludeNames tells the two apart: absent
  // keeps the names, present but empty clears them.
  std::vector<std::string> extensions = CleanStrings(given.IncludeExt);
  if (!extensions.empty()) project.IncludeExt = std::move(extensions);
  if (given.IncludeNames) project.IncludeNames = CleanStrings(*given.IncludeNames);
  project.FollowGitignore = given.FollowGitignore;
  project.ExcludeDirs = CleanStrings(given.ExcludeDirs);
  project.ExcludeFileGlobs = CleanStrings(given.ExcludeFileGlobs);
  // Values below 1 mean "not given": with KeepRecent at 20, a given 0 leaves 20 and a given 5 sets
  // 5.
  const auto positiveOr = [](int64_t value, int64_t current) { return value >= 1 ? value : current; };
  project.MaxFileMB = positiveOr(given.MaxFileMB, project.MaxFileMB);
  project.KeepRecent = positiveOr(given.KeepRecent, project.KeepRecent);
  project.ScanIntervalSecs = positiveOr(given.ScanIntervalSecs, project.ScanIntervalSecs);
  project.DebounceSeconds = positiveOr(given.DebounceSeconds, project.DebounceSeconds);
  project.FollowSymlinks = given.FollowSymlinks;
}

}  // namespace

ProjectSettings Service::NewProjectDefaults() { return DefaultProjectSettings(Default()); }

Status Service::Impl::layOutProject(const ProjectConfig& project) {
  // The layout below uses locked.project, the project that came with the lock, rather than the
  // argument.
  TRY_ASSIGN(const LockedProject locked, lockConfiguredProject(project, moveLog()));
  TRY(EnsureProjectLayout(locked.project, locked.lock));
  return Ok();
}

Result<ProjectConfig> Service::UpdateProject(const UpdateProjectOptions& options,
                                             const OperationControl& control) {
  impl->callObserver("UpdateProject");
  if (TrimSpace(options.Name).empty()) {
    return Fail(Error::Of(ErrRequired, "project name is required"));
  }
  // A blank root would resolve to the working folder.
  if (TrimSpace(options.Root).empty()) {
    return Fail(Error::Of(ErrRequired, "name and root are required"));
  }
  // Only a new name is checked, so an update without one does not put the present name through
  // this check.
  if (!TrimSpace(options.NewName).empty()) TRY(checkProjectName(TrimSpace(options.NewName)));
  const std::lock_guard configLock(impl->configMu);
  // Held until the folder is where the saved configuration says, for every process.
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire(control, options.Name));
  // Comes before Load so that the edits below start from the configuration as it stands after
  // settling.
  TRY(impl->settleUnfinishedMoves());
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  // Points into cfg, so the assignments below change what Save(cfg) writes.
  TRY_ASSIGN(ProjectConfig* project, findProject(cfg, options.Name));
  // A copy, because the entry is overwritten below while the old name, root and backup folder are
  // still needed for the comparisons and the move.
  const ProjectConfig before = *project;
  TRY_ASSIGN(const std::string root, checkedProjectRoot(options.Root, cfg.BackupRoot));
  // An unchanged root is not checked again, so a project that already overlaps another can have
  // its other settings edited without AllowOverlap.
  if (!options.AllowOverlap && !path::Same(before.Root, root)) {
    TRY(refuseOverlaps(root, overlappingProjects(cfg, root, project)));
  }

  const std::string_view newNameText =
      TrimSpace(options.NewName).empty() ? TrimSpace(options.Name) : TrimSpace(options.NewName);
  const std::string newName(newNameText);
  // A project never conflicts with itself, whatever blanks or letter case the caller used.
  const ProjectConfig* holder = cfg.ProjectByName(newName);
  if (holder != nullptr && holder != project) return Fail(projectNameTaken(newName));

  project->Name = newName;
  project->Root = root;
  if (options.Settings) applySettings(*project, *options.Settings);
  // Runs before BackupDir is assigned, so the folder worked out below is the one that stands.
  project->Normalize(cfg);
  // The folder follows the name below the current root, wherever it was before.
  project->BackupDir = backupDirFollowingName(cfg.BackupRoot, before, newName);

  const bool moves = !path::Same(before.BackupDir, project->BackupDir);
  if (moves || !path::Same(before.Root, project->Root)) {
    if (Status placed = checkBackupPlace({newName, project->Root, project->BackupDir},
                                         projectPlaces(cfg, project));
        !placed) {
      // Gives the failure the kind ErrBackupPlace while keeping its message.
      return Fail(Error::Of(ErrBackupPlace, placed.error().Message()));
    }
  }
  if (!moves) {
    // Checked before the save: a folder that cannot be laid out must not be named.
    TRY(layOutBackupFolder(*project));
    TRY(Save(cfg));
  } else {
    std::vector<BackupMove> journal;
    // Handed to the move as a callback. It is the only save in this branch and writes the new
    // name, root and settings together with the new folder, so if the move fails before calling
    // it, none of the edits are stored.
    const auto recordNewPlace = [&]() -> Status {
      TRY(Save(cfg));
      return Ok();
    };
    auto moved = MoveBackupFolder({before.BackupDir, project->BackupDir}, before.Name, journal,
                                  recordNewPlace, control);
    // Recorded or undone by now, whatever the outcome.
    TRY(SaveBackupMoveJournal({}));
    // Looked at only after the journal is cleared, so a failed move does not leave its entry
    // behind for a later settling.
    TRY(moved);
    // A non-empty result names an old folder that could not be removed. The move itself succeeded,
    // so this is logged and the update goes on.
    if (!moved->empty()) {
      impl->logBackend("remove old backup dir failed project={} dir={}", newName, *moved);
    }
  }
  TRY_ASSIGN(const ProjectConfig* result, findProject(cfg, newName));
  // The configuration is already saved here, so an error from this step reaches the caller but
  // does not undo the update.
  TRY(impl->layOutProject(*result));
  return *result;
}

Status Service::DeleteProject(std::string_view name, bool removeBackups,
                              const OperationControl& control) {
  impl->callObserver("DeleteProject");
  const std::lock_guard configLock(impl->configMu);
  // Held until the folders are in the trash: a project of that name added meanwhile by another
  // process must not have its new folder taken away.
  std::optional<BackupMoveLock> moveLock;
  if (removeBackups) {
    TRY_ASSIGN(moveLock, BackupMoveLock::Acquire(control, name));
    TRY(impl->settleUnfinishedMoves());
  }
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  TRY_ASSIGN(ProjectConfig* found, findProject(cfg, name));
  // Copied before the erase, which shifts later entries down and leaves `found` no longer pointing
  // at this project.
  const ProjectConfig project = *found;
  cfg.Projects.erase(cfg.Projects.begin() + (found - cfg.Projects.data()));
  // Once this succeeds the call returns Ok whatever happens to the folders; later failures only
  // reach the logs.
  TRY(Save(cfg));
  if (!removeBackups) return Ok();

  // The recorded folder may differ from the one the name gives below the current root, so both are
  // candidates; when they are the same path, one remains.
  const std::vector<std::string> candidates = path::UniqueCleaned(
      {project.BackupDir, path::Join(cfg.BackupRoot, sanitizeName(project.Name))});
  if (candidates.empty()) return Ok();
  const std::string trash = path::Join(cfg.BackupRoot, kTrashDirName);
  std::vector<std::string> doomed;
  if (auto made = platform::MakeDirs(trash); !made) {
    impl->logBackend("create backup trash dir failed project={} err={}", project.Name,
               made.error().Message());
    // Without a trash folder, the background task removes the folders where they stand.
    doomed = candidates;
  } else {
    for (size_t i = 0; i < candidates.size(); ++i) {
      auto staged = stageLocked(trash, project.Name, candidates[i], static_cast<int>(i), control);
      if (!staged) {
        impl->logBackend("stage backup dir failed project={} dir={} err={}", project.Name,
                   candidates[i], staged.error().Message());
        // A folder that could not be staged is still scheduled, under its original path.
        doomed.push_back(candidates[i]);
      } else if (!staged->empty()) {
        doomed.push_back(std::move(*staged));
      }
    }
  }
  if (doomed.empty()) return Ok();
  impl->logBackend("scheduling backup cleanup for deleted project={} dirs={}", project.Name,
             doomed.size());
  // The task may outlive this call, so it owns its name and list. It reaches impl through `this`,
  // so the Service must exist until it ends. The count is logged above because the list is moved
  // away here.
  impl->backgroundTasks.Start([this, name = project.Name, doomed = std::move(doomed)] {
    impl->cleanupDeletedProjectBackups(name, doomed);
  });
  return Ok();
}

void Service::Impl::cleanupDeletedProjectBackups(const std::string& name,
                                           const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    if (TrimSpace(dir).empty()) continue;
    // The first failure ends the cleanup: later folders stay, and the user log gets the failure
    // instead of the completion line.
    if (auto removed = platform::RemoveAll(dir); !removed) {
      logBackend("remove backup dir failed project={} dir={} err={}", name, dir,
                 removed.error().Message());
      logUser("项目 {} 清理备份失败：{}", name, removed.error().Message());
      return;
    }
  }
  logUser("项目 {} 的备份已清理完成。", name);
}

Status Service::SetProjectPaused(std::string_view name, bool paused) {
  impl->callObserver("SetProjectPaused");
  const std::lock_guard configLock(impl->configMu);
  TRY_ASSIGN(LoadedConfig loaded, Load());
  TRY_ASSIGN(ProjectConfig* project, findProject(loaded.config, name));
  // Changes the stored flag alone; nothing in this call starts or stops a watch.
  project->Paused = paused;
  TRY(Save(loaded.config));
  return Ok();
}

}  // namespace kestrova
