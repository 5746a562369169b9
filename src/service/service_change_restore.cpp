// Restoring only what differs from a snapshot, and restoring chosen files.

#include <fmt/format.h>

#include "service/folder_ops.h"
#include "service/service.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore_steps.h"

namespace kestrova {
namespace {

// The folder a change restore works on: the destination, or the project's root when blank.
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
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  TRY_ASSIGN(const SnapshotChangePlan plan, planChangeRestore(loaded, destination, control));
  if (!plan.Restore.empty()) {
    TRY(RestoreSnapshotFilesTo(name, snapshotID, plan.Restore, destination, control));
  }
  // A stop after the restores leaves the extras in place; nothing was deleted yet.
  if (!plan.Delete.empty() && control.stop.stop_requested()) {
    return Fail(Error::Of(ErrStopped, fmt::format("restore stopped after {} of {} file(s); "
                                                  "no file deleted",
                                                  plan.Restore.size(), plan.Restore.size())));
  }
  const std::string target = changeTarget(loaded.project, destination);
  for (const std::string& relPath : plan.Delete) {
    auto removed = platform::Remove(path::Join(target, path::FromSlash(relPath)));
    if (!removed && !removed.error().IsNotExist()) {
      return FailWrap("delete changed file " + relPath, removed.error());
    }
  }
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
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  const std::vector<std::string> selected = cleanStrings(paths);
  if (selected.empty()) return Fail("no files selected");
  const std::string dest(TrimSpace(destination));
  ProgressMeter meter(control);
  meter.Phase("restore", selected.size());
  size_t done = 0;
  const auto stopped = [&] {
    return Fail(Error::Of(ErrStopped, fmt::format("restore stopped after {} of {} file(s); "
                                                  "those are restored whole",
                                                  done, selected.size())));
  };
  for (const std::string& relPath : selected) {
    if (meter.StopRequested()) return stopped();
    restore::Options options{.ProjectRoot = loaded.project.Root,
                             .BackupDir = loaded.project.BackupDir,
                             .File = relPath};
    if (!dest.empty()) {
      // The relative structure is reproduced below the destination, and never leaves it.
      TRY_ASSIGN_WRAP(options.Destination, "restore " + relPath,
                      restore::entryTarget(dest, relPath));
    }
    auto restored = restore::Apply(loaded.snapshot, options, OperationControl{control.stop});
    if (!restored && restored.error().Is(ErrStopped)) return stopped();
    TRY_WRAP("restore " + relPath, restored);
    ++done;
    meter.AddFiles();
  }
  return Ok();
}

}  // namespace kestrova
