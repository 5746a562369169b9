/*
 * Takes dropped paths through a chain of checks, and the first one that applies decides where the
 * path lands in DropOutcome. The loop then goes on, so one bad path does not hold back the rest.
 * Folders that pass are registered through the service, which may still refuse them.
 */
#include "gui/window/project_drop.h"

#include <algorithm>

#include "base/path.h"
#include "base/text.h"
#include "config/defaults.h"
#include "gui/models/project_drop_rules.h"
#include "platform/file.h"
#include "service/folder_ops.h"
#include "service/service.h"

namespace kestrova::gui {

DropOutcome addDroppedFolders(Service& service, const std::vector<std::string>& paths) {
  DropOutcome outcome;
  for (const std::string& dropped : paths) {
    const std::string folder(TrimSpace(dropped));
    // Blank entries vanish without being counted as skipped.
    if (folder.empty()) continue;
    auto info = platform::Stat(folder);
    if (!info || !info->IsDir()) {
      ++outcome.skipped;
      continue;
    }
    // Read again for each folder, so projects added earlier in the same drop count in the checks
    // below. The same new folder dropped twice ends as one added and one skipped.
    auto loaded = service.LoadConfig();
    if (!loaded) {
      outcome.errors.push_back(loaded.error().Message());
      continue;
    }
    const Config& cfg = loaded->config;
    const bool registered = std::any_of(cfg.Projects.begin(), cfg.Projects.end(),
                                        [&](const ProjectConfig& p) { return samePath(p.Root, folder); });
    if (registered) {
      ++outcome.skipped;
      continue;
    }
    auto absolute = absPath(folder);
    if (absolute && overlapsBackupRoot(*absolute, cfg.BackupRoot)) {
      // Such a project would back up its own backups.
      outcome.overlapping.push_back(folder);
      continue;
    }
    auto project = service.AddProject(AddProjectOptions{
        .Name = uniqueProjectName(cfg, path::Base(path::Clean(folder))),
        .Root = folder,
        .Extensions = defaultIncludeExts(),
        .ExcludeDirs = defaultExcludeDirs(),
        .MaxFileMB = 50,
        .FollowSymlinks = false,
        .KeepRecent = 200});
    if (!project) {
      outcome.failed.push_back(path::Base(path::Clean(folder)));
      continue;
    }
    outcome.added.push_back(project->Project.Name);
  }
  return outcome;
}

}  // namespace kestrova::gui
