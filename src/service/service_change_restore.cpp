// Restoring only what differs from a snapshot, and restoring chosen files.

#include <fmt/format.h>

#include <optional>

#include "service/folder_ops.h"
#include "service/service.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "restore/snapshot_index.h"

namespace kestrova {
namespace {

// The chosen files: paths name manifest entries and are used exactly as given (a name may
// begin or end with a blank). Empty entries, and blank ones that name no file of the
// snapshot, are no choice.
std::vector<std::string> selectedFiles(const Snapshot& snapshot,
                                       const std::vector<std::string>& paths) {
  std::optional<restore::SnapshotIndex> index;  // built at the first blank path, if any
  std::vector<std::string> selected;
  selected.reserve(paths.size());
  for (const std::string& relPath : paths) {
    if (TrimSpace(relPath).empty()) {
      if (!index) index.emplace(snapshot);
      if (index->Find(relPath) == nullptr) continue;
    }
    selected.push_back(relPath);
  }
  return selected;
}

// The folder a change restore works on: the destination a person typed (trimmed), or the
// project's root when blank.
std::string changeTarget(const ProjectConfig& project, std::string_view destination) {
  const std::string_view trimmed = TrimSpace(destination);
  return trimmed.empty() ? project.Root : std::string(trimmed);
}

}  // namespace

Result<SnapshotChangePlan> Service::planChangeRestore(const ProjectSnapshot& loaded,
                                                      std::string_view destination,
                                                      const OperationControl& control) {
  const std::string target = changeTarget(loaded.project, destination);
  // Extras are deleted only in the project's own folder, never in a folder chosen elsewhere.
  const bool deleteExtras = TrimSpace(destination).empty() || samePath(target, loaded.project.Root);
  return buildSnapshotChangePlan(loaded.snapshot, target, deleteExtras,
                                 FromConfig(loaded.project), control);
}

Result<SnapshotChangePlan> Service::PreviewSnapshotChangeRestore(
    std::string_view name, std::string_view snapshotID, std::string_view destination,
    const OperationControl& control) {
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  return planChangeRestore(loaded, destination, control);
}

Result<SnapshotChangePlan> Service::RestoreSnapshotChangeFiles(
    std::string_view name, std::string_view snapshotID, std::string_view destination,
    const OperationControl& control) {
  TRY_ASSIGN(const ProjectSnapshot loaded, lockProjectSnapshot(name, snapshotID, control));
  TRY_ASSIGN(const SnapshotChangePlan plan, planChangeRestore(loaded, destination, control));
  if (plan.Restore.empty() && plan.Delete.empty()) return plan;
  TRY(restore::RestoreFiles(loaded.snapshot, loaded.project.BackupDir,
                            changeTarget(loaded.project, destination), plan.Restore, plan.Delete,
                            control));
  return plan;
}

Status Service::RestoreSnapshotFiles(std::string_view name, std::string_view snapshotID,
                                     const std::vector<std::string>& paths,
                                     const OperationControl& control) {
  return RestoreSnapshotFilesTo(name, snapshotID, paths, "", control);
}

Status Service::RestoreSnapshotFilesTo(std::string_view name, std::string_view snapshotID,
                                       const std::vector<std::string>& paths,
                                       std::string_view destination,
                                       const OperationControl& control) {
  TRY_ASSIGN(const ProjectSnapshot loaded, lockProjectSnapshot(name, snapshotID, control));
  const std::vector<std::string> selected = selectedFiles(loaded.snapshot, paths);
  if (selected.empty()) return Fail("no files selected");
  return restore::RestoreFiles(loaded.snapshot, loaded.project.BackupDir,
                               changeTarget(loaded.project, destination), selected, {}, control);
}

}  // namespace kestrova
