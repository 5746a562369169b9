// Adding a project: every check before anything is written, the backup folder laid out and its
// format settled before config.json names it, and what was created removed again on failure.

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/file.h"
#include "service/backup_layout.h"
#include "service/backup_move_lock.h"
#include "service/backup_placement.h"
#include "service/error_kinds.h"
#include "service/project_checks.h"
#include "service/service_impl.h"
#include "store/repo_format.h"

namespace kestrova {
namespace {

// Extensions are stored with a leading dot, so "Makefile" would select files ending in
// ".makefile" and never the file itself; each entry written without the dot is pointed out.
std::vector<std::string> extensionWarnings(const std::vector<std::string>& entries) {
  std::vector<std::string> warnings;
  for (const std::string& entry : entries) {
    const std::vector<std::string> taken = normalizeExts({entry});
    if (taken.empty() || TrimSpace(entry).starts_with('.')) continue;
    warnings.push_back(fmt::format("extension {} is taken as {}", Quote(entry), Quote(taken[0])));
  }
  return warnings;
}

}  // namespace

void cleanNewProjectLists(ProjectSettings& settings) {
  settings.IncludeExt = CleanStrings(settings.IncludeExt);
  if (settings.IncludeExt.empty()) settings.IncludeExt = DefaultIncludeExts();
  if (settings.IncludeNames) settings.IncludeNames = CleanStrings(*settings.IncludeNames);
  settings.ExcludeDirs = CleanStrings(settings.ExcludeDirs);
  if (settings.ExcludeDirs.empty()) settings.ExcludeDirs = DefaultExcludeDirs();
  settings.ExcludeFileGlobs = CleanStrings(settings.ExcludeFileGlobs);
}

Result<AddedProject> Service::AddProject(const AddProjectOptions& options) {
  impl->callObserver("AddProject");
  const std::string name(TrimSpace(options.Name));
  if (name.empty() || TrimSpace(options.Root).empty()) {
    return Fail(Error::Of(ErrRequired, "name and root are required"));
  }
  TRY(checkProjectName(name));
  if (options.Format != 0) TRY(RepoFormatFromNumber(options.Format));
  const std::lock_guard configLock(impl->configMu);
  // Held until config.json names the new folder: no mover may take its place meanwhile.
  TRY_ASSIGN(const BackupMoveLock moveLock, BackupMoveLock::Acquire({}, name));
  TRY(impl->settleUnfinishedMoves());
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  if (cfg.ProjectByName(name) != nullptr) return Fail(projectNameTaken(name));
  TRY_ASSIGN(const std::string root, checkedProjectRoot(options.Root, cfg.BackupRoot));
  if (!options.AllowOverlap) TRY(refuseOverlaps(root, overlappingProjects(cfg, root, nullptr)));

  ProjectConfig project;
  static_cast<ProjectSettings&>(project) = options.Settings;
  project.Name = name;
  project.Root = root;
  auto backupDir = freeDefaultBackupDir(cfg, name, root);
  if (!backupDir) return Fail(Error::Of(ErrBackupPlace, backupDir.error().Message()));
  project.BackupDir = std::move(*backupDir);
  cleanNewProjectLists(project);
  cfg.Projects.push_back(std::move(project));
  cfg.Normalize();
  TRY(cfg.Validate());
  const ProjectConfig& added = cfg.Projects.back();

  // What this creates goes again when the project cannot be saved: a failed add changes
  // nothing.
  const bool existed = platform::Exists(added.BackupDir);
  auto configPath = [&]() -> Result<std::string> {
    TRY(prepareNewBackupFolder(added, options.Format != 0 ? options.Format : cfg.NewProjectFormat));
    return Save(cfg);
  }();
  if (!configPath) {
    if (!existed) (void)platform::RemoveAll(added.BackupDir);
    return Fail(configPath.error());
  }
  return AddedProject{added, std::move(*configPath), extensionWarnings(options.Settings.IncludeExt)};
}

Result<std::vector<ProjectOverlap>> Service::ProjectOverlaps(std::string_view root,
                                                             std::string_view except) {
  impl->callObserver("ProjectOverlaps");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  const ProjectConfig* skip = except.empty() ? nullptr : loaded.config.ProjectByName(except);
  return overlappingProjects(loaded.config, path::Clean(TrimSpace(root)), skip);
}

}  // namespace kestrova
