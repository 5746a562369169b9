#include "restore/change_plan.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/path.h"
#include "platform/dir_handle.h"
#include "platform/file.h"
#include "platform/file_digest.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

// What the snapshot recorded of each of its files, for the scan to compare with.
FileMetaMap recordedFiles(const Snapshot& snapshot) {
  FileMetaMap recorded;
  recorded.reserve(snapshot.Files.size());
  for (const SnapshotFile& file : snapshot.Files) {
    recorded.emplace(file.RelPath, FileMeta{file.RelPath, file.Size, file.ModTime, file.Hash});
  }
  return recorded;
}

// The files the rules select below their root, the target; none when the target does not
// exist yet. A file whose size and time are those `recorded` needs no hash.
Result<std::vector<Candidate>> targetFiles(const Rules& rules, const FileMetaMap& recorded) {
  auto scan = ProjectFiles(recorded, rules);
  if (!scan) {
    if (scan.error().IsNotExist() && !platform::Exists(rules.Root)) return std::vector<Candidate>{};
    return FailWrap("scan restore target", scan.error());
  }
  return std::move(scan->Files);
}

// The digest of a target file, opened below the target one folder at a time as a snapshot
// opens a project's files, so that no path is too long; errors "hash file <path>: ...".
Result<std::string> targetDigest(platform::FolderCursor& folders, const Candidate& file,
                                 bool followLinks) {
  auto digest = [&]() -> Result<std::string> {
    TRY_ASSIGN(const platform::FolderCursor::Place place, folders.Locate(file.RelPath, false));
    TRY_ASSIGN_WRAP(platform::File opened, "open file",
                    place.folder->OpenRead(place.name, followLinks));
    return platform::FileSHA256(opened);
  }();
  if (!digest) return FailWrap("hash file " + file.AbsPath, digest.error());
  return digest;
}

}  // namespace

Result<SnapshotChangePlan> buildSnapshotChangePlan(const Snapshot& snapshot,
                                                   const std::string& target, bool deleteExtras,
                                                   const Rules& rules,
                                                   const OperationControl& control) {
  ProgressMeter meter(control);
  meter.Phase(ProgressPhase::kScan);
  const FileMetaMap recorded = recordedFiles(snapshot);
  Rules targetRules = rules;
  targetRules.Root = path::Clean(target);
  TRY_ASSIGN(const std::vector<Candidate> current, targetFiles(targetRules, recorded));
  // Opened only when there are files to read (a target that is a link yields none).
  std::optional<platform::DirHandle> root;
  std::optional<platform::FolderCursor> folders;
  std::unordered_map<std::string, std::string> digests;
  digests.reserve(current.size());
  meter.Phase(ProgressPhase::kCompare, current.size());
  for (const Candidate& file : current) {
    if (meter.StopRequested()) {
      return Fail(Error::Of(ErrStopped, "restore preview stopped; nothing written"));
    }
    // Same size and time as recorded: the recorded digest is trusted, as a snapshot trusts
    // its state, and the file is not read.
    if (!file.NeedsHash) {
      digests.emplace(file.RelPath, recorded.find(file.RelPath)->second.Hash);
    } else {
      if (!root) {
        TRY_ASSIGN_WRAP(platform::DirHandle opened, "scan restore target",
                        platform::DirHandle::OpenExact(targetRules.Root));
        folders.emplace(root.emplace(std::move(opened)));
      }
      TRY_ASSIGN(std::string digest, targetDigest(*folders, file, targetRules.FollowSymlinks));
      digests.emplace(file.RelPath, std::move(digest));
    }
    meter.AddFiles();
  }
  SnapshotChangePlan plan;
  for (const SnapshotFile& file : snapshot.Files) {
    const auto found = digests.find(file.RelPath);
    if (found == digests.end() || found->second != file.Hash) plan.Restore.push_back(file.RelPath);
  }
  if (deleteExtras) {
    for (const Candidate& file : current) {
      if (!recorded.contains(file.RelPath)) plan.Delete.push_back(file.RelPath);
    }
  }
  std::sort(plan.Restore.begin(), plan.Restore.end());
  std::sort(plan.Delete.begin(), plan.Delete.end());
  return plan;
}

}  // namespace kestrova
