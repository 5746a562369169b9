// Restoring only what differs from a snapshot, and restoring chosen files.

#include <algorithm>
#include <unordered_map>

#include "service/folder_ops.h"
#include "service/service.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/restore_steps.h"
#include "scan/hash.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

// The files the rules select below `target`; none when the target does not exist yet.
Result<std::vector<Candidate>> targetFiles(const std::string& target, Rules rules) {
  rules.Root = path::Clean(target);
  auto scan = ProjectFiles({}, rules);
  if (!scan) {
    if (scan.error().IsNotExist() && !platform::Exists(rules.Root)) return std::vector<Candidate>{};
    return FailWrap("scan restore target", scan.error());
  }
  return std::move(scan->Files);
}

// Files the rules exclude are invisible here: neither restored over nor deleted.
Result<SnapshotChangePlan> buildSnapshotChangePlan(const Snapshot& snapshot,
                                                   const std::string& target, bool deleteExtras,
                                                   const Rules& rules) {
  TRY_ASSIGN(const std::vector<Candidate> current, targetFiles(target, rules));
  std::unordered_map<std::string_view, const SnapshotFile*> inSnapshot;
  inSnapshot.reserve(snapshot.Files.size());
  for (const SnapshotFile& file : snapshot.Files) inSnapshot.emplace(file.RelPath, &file);
  std::unordered_map<std::string, std::string> digests;
  digests.reserve(current.size());
  for (const Candidate& file : current) {
    TRY_ASSIGN(std::string digest, ComputeHash(file.AbsPath));
    digests.emplace(file.RelPath, std::move(digest));
  }
  SnapshotChangePlan plan;
  for (const SnapshotFile& file : snapshot.Files) {
    const auto found = digests.find(file.RelPath);
    if (found == digests.end() || found->second != file.Hash) plan.Restore.push_back(file.RelPath);
  }
  if (deleteExtras) {
    for (const Candidate& file : current) {
      if (!inSnapshot.contains(file.RelPath)) plan.Delete.push_back(file.RelPath);
    }
  }
  std::sort(plan.Restore.begin(), plan.Restore.end());
  std::sort(plan.Delete.begin(), plan.Delete.end());
  return plan;
}

// The chosen files: paths name manifest entries and are used exactly as given (a name may
// begin or end with a blank). Empty entries, and blank ones that name no file of the
// snapshot, are no choice.
std::vector<std::string> selectedFiles(const Snapshot& snapshot,
                                       const std::vector<std::string>& paths) {
  std::vector<std::string> selected;
  for (const std::string& relPath : paths) {
    if (TrimSpace(relPath).empty() && restore::findSnapshotFile(snapshot, relPath) == nullptr) {
      continue;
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
                                                      std::string_view destination) {
  const std::string target = changeTarget(loaded.project, destination);
  // Extras are deleted only in the project's own folder, never in a folder chosen elsewhere.
  const bool deleteExtras = TrimSpace(destination).empty() || samePath(target, loaded.project.Root);
  return buildSnapshotChangePlan(loaded.snapshot, target, deleteExtras,
                                 FromConfig(loaded.project));
}

Result<SnapshotChangePlan> Service::PreviewSnapshotChangeRestore(std::string_view name,
                                                                 std::string_view snapshotID,
                                                                 std::string_view destination) {
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  return planChangeRestore(loaded, destination);
}

Result<SnapshotChangePlan> Service::RestoreSnapshotChangeFiles(std::string_view name,
                                                               std::string_view snapshotID,
                                                               std::string_view destination) {
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  TRY_ASSIGN(const SnapshotChangePlan plan, planChangeRestore(loaded, destination));
  if (plan.Restore.empty() && plan.Delete.empty()) return plan;
  TRY(restore::RestoreFiles(loaded.snapshot, loaded.project.BackupDir,
                            changeTarget(loaded.project, destination), plan.Restore, plan.Delete));
  return plan;
}

Status Service::RestoreSnapshotFiles(std::string_view name, std::string_view snapshotID,
                                     const std::vector<std::string>& paths) {
  return RestoreSnapshotFilesTo(name, snapshotID, paths, "");
}

Status Service::RestoreSnapshotFilesTo(std::string_view name, std::string_view snapshotID,
                                       const std::vector<std::string>& paths,
                                       std::string_view destination) {
  TRY_ASSIGN(const ProjectSnapshot loaded, loadProjectSnapshot(name, snapshotID));
  const std::vector<std::string> selected = selectedFiles(loaded.snapshot, paths);
  if (selected.empty()) return Fail("no files selected");
  return restore::RestoreFiles(loaded.snapshot, loaded.project.BackupDir,
                               changeTarget(loaded.project, destination), selected, {});
}

}  // namespace kestrova
