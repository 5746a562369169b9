// Folders dropped onto the window's project list become projects.

#include <algorithm>

#include "service/dropped_folders.h"
#include "service/service_impl.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/folder_tree.h"

namespace kestrova {

// Adds the dropped folders as projects one at a time, in the order given, and collects one outcome
// for each path that is not blank. A refused folder or a failed AddProject is noted in its own
// outcome and the loop goes on, while a configuration that cannot be loaded ends the call, leaving
// projects added so far in place. No lock is taken here because AddProject locks configMu itself.
Result<std::vector<DroppedFolder>> Service::AddDroppedFolders(
    const std::vector<std::string>& folders) {
  impl->callObserver("AddDroppedFolders");
  std::vector<DroppedFolder> outcomes;
  for (const std::string& dropped : folders) {
    DroppedFolder outcome{.Folder = std::string(TrimSpace(dropped))};
    if (outcome.Folder.empty()) continue;
    auto info = platform::Stat(outcome.Folder);
    // Read again for every folder: the one before was added to it.
    TRY_ASSIGN(const LoadedConfig loaded, Load());
    const Config& cfg = loaded.config;
    // A folder listed twice in one drop becomes a project on its first turn and matches here on
    // its second.
    const auto isRoot = [&](const ProjectConfig& p) { return path::Same(p.Root, outcome.Folder); };
    auto absolute = platform::AbsPath(outcome.Folder);
    if (!info || !info->IsDir()) {
      outcome.Result = DroppedFolder::Outcome::kNotAFolder;
    } else if (std::any_of(cfg.Projects.begin(), cfg.Projects.end(), isRoot)) {
      outcome.Result = DroppedFolder::Outcome::kAlreadyAProject;
    } else if (absolute && overlapsBackupRoot(*absolute, cfg.BackupRoot)) {
      // Such a project would back up its own backups.
      outcome.Result = DroppedFolder::Outcome::kOverlapsBackupRoot;
    } else if (auto added = AddProject(AddProjectOptions{
                   .Name = uniqueProjectName(cfg, path::Base(path::Clean(outcome.Folder))),
                   .Root = outcome.Folder})) {
      outcome.Result = DroppedFolder::Outcome::kAdded;
      outcome.Project = added->Project.Name;
    } else {
      // Result keeps its default here, so the error text is what tells the front end why.
      outcome.Error = added.error().Message();
      impl->logBackend("add dropped folder failed folder={} err={}", outcome.Folder, outcome.Error);
    }
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace kestrova
