// Restoring a chosen list of files, and the deletions of a change restore.

#include "platform/path.h"
#include "restore/restore_steps.h"
#include "store/project_lock.h"

namespace kestrova::restore {
namespace {

struct PlannedFile {
  const std::string* requested;  // as the caller named it, for messages
  std::string source;
  std::string rel;
};

Result<PlannedFile> planFile(const SnapshotIndex& index, const std::string& backupDir,
                             const std::string& relPath) {
  TRY_ASSIGN(const SnapshotFile* entry, index.Requested(relPath));
  TRY_ASSIGN(std::string source, blobSourcePath(backupDir, entry->BlobPath));
  TRY_ASSIGN(std::string rel, entryRelPath(entry->RelPath));
  TRY(checkBlob(source));
  return PlannedFile{&relPath, std::move(source), std::move(rel)};
}

}  // namespace

Status RestoreFiles(const Snapshot& snapshot, const std::string& backupDir,
                    const std::string& targetRoot, const std::vector<std::string>& restorePaths,
                    const std::vector<std::string>& deletePaths, const ProjectLock& lock,
                    const OperationControl& control) {
  TRY(lock.CheckHolds(backupDir));
  // Selections reach tens of thousands of paths: the manifest is indexed once for all.
  const SnapshotIndex index(snapshot);
  std::vector<PlannedFile> planned;
  planned.reserve(restorePaths.size());
  for (const std::string& relPath : restorePaths) {
    TRY_ASSIGN_WRAP(PlannedFile file, "restore " + relPath, planFile(index, backupDir, relPath));
    planned.push_back(std::move(file));
  }

  // Chosen files are counted one by one; within a file only a stop is checked.
  ProgressMeter meter(control);
  meter.Phase(ProgressPhase::kRestore, planned.size());
  const OperationControl stopOnly{control.stop};
  ProgressMeter withinFile(stopOnly);
  const std::string_view outcome = deletePaths.empty()
                                       ? "those are restored whole"
                                       : "those are restored whole, no file deleted";
  TargetTree tree(targetRoot);
  LinkRefusals refused;
  uint64_t done = 0;
  for (const PlannedFile& file : planned) {
    if (meter.StopRequested()) {
      meter.Report();
      return Fail(stoppedAfter(done, planned.size(), outcome));
    }
    auto copied = copyBlob(file.source, tree, file.rel, &withinFile);
    meter.AddFiles();
    if (copied) {
      ++done;
      continue;
    }
    if (copied.error().Is(ErrStopped)) {
      return Fail(stoppedAfter(done, planned.size(), outcome));
    }
    if (!IsLinkRefusal(copied.error())) {
      return FailWrap("restore " + *file.requested, copied.error());
    }
    refused.notWritten.push_back(path::Join(targetRoot, file.rel));
  }
  // A stop after the restores leaves the extras in place.
  if (!deletePaths.empty() && meter.StopRequested()) {
    return Fail(stoppedAfter(done, planned.size(), outcome));
  }
  // Only files are removed; folders that become empty stay.
  for (const std::string& relPath : deletePaths) {
    auto removed = tree.Remove(path::FromSlash(relPath));
    if (removed || removed.error().IsNotExist()) continue;
    if (!IsLinkRefusal(removed.error())) {
      return FailWrap("delete changed file " + relPath, removed.error());
    }
    refused.notDeleted.push_back(path::Join(targetRoot, path::FromSlash(relPath)));
  }
  return refused.Outcome();
}

}  // namespace kestrova::restore
