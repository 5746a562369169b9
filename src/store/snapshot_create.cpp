#include "store/snapshot_create.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/path.h"
#include "config/config.h"
#include "platform/file.h"
#include "project/rules.h"
#include "store/blob_store.h"
#include "store/layout.h"
#include "store/project_lock.h"
#include "store/project_state.h"

namespace kestrova {
namespace {

// Now, moved on to the next millisecond while a manifest of that ID exists: IDs keep only
// milliseconds, and two snapshots must never share a manifest file. Runs under the lock.
Timestamp uniqueCreationTime(const Paths& paths) {
  for (;;) {
    const Timestamp now = Timestamp::Now();
    if (!platform::Exists(path::Join(paths.SnapshotsDir, FormatSnapshotID(now) + ".json"))) {
      return now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Collected {
  std::vector<SnapshotFile> files;
  FileMetaMap current;
  int64_t added = 0;
  int64_t changed = 0;
};

// Stores every candidate's content and records it. A file is read only when the state does
// not vouch for its digest; then it is hashed while being copied, in one pass.
Result<Collected> collectFiles(const Paths& paths, const ProjectState& state,
                               const ScanResult& scan) {
  Collected out;
  out.files.reserve(scan.Files.size());
  out.current.reserve(scan.Files.size());
  for (const Candidate& candidate : scan.Files) {
    FileMeta meta{candidate.RelPath, candidate.Size, candidate.ModTime, {}};
    const auto previous = state.Files.find(candidate.RelPath);
    const bool known = previous != state.Files.end();
    BlobRef blob;
    if (!known || candidate.NeedsHash) {
      TRY_ASSIGN(blob, storeBlob(paths.BlobsDir, candidate.AbsPath));
    } else {
      meta.Hash = previous->second.Hash;
      TRY_ASSIGN(blob, ensureBlob(paths.BlobsDir, candidate.AbsPath, meta.Hash));
    }
    // What was read is what the blob holds; the listing may be older than that.
    if (blob.Read) {
      meta.Size = blob.Read->Size;
      meta.ModTime = blob.Read->ModTime;
      meta.Hash = blob.Read->Hash;
    }
    if (!known) {
      ++out.added;
    } else if (previous->second.Hash != meta.Hash) {
      ++out.changed;
    }
    out.files.push_back(SnapshotFile{meta.RelPath, meta.Size, meta.ModTime, meta.Hash,
                                     path::ToSlash(blob.RelPath)});
    out.current.insert_or_assign(candidate.RelPath, std::move(meta));
  }
  std::sort(out.files.begin(), out.files.end(),
            [](const SnapshotFile& a, const SnapshotFile& b) { return a.RelPath < b.RelPath; });
  return out;
}

}  // namespace

ProjectConfig normalizedProject(const ProjectConfig& cfg) {
  Config defaults;
  defaults.BackupRoot = DefaultBackupRoot();
  defaults.DebounceSeconds = 30;
  defaults.ScanIntervalSeconds = 300;
  ProjectConfig project = cfg;
  project.Normalize(defaults);
  return project;
}

std::vector<std::string> deletedPaths(const FileMetaMap& previous, const FileMetaMap& current) {
  std::vector<std::string> deleted;
  for (const auto& [relPath, meta] : previous) {
    if (!current.contains(relPath)) deleted.push_back(relPath);
  }
  std::sort(deleted.begin(), deleted.end());
  return deleted;
}

Result<Snapshot> snapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                 bool requireChanges) {
  const ProjectConfig project = normalizedProject(cfg);
  TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(project.BackupDir));
  TRY_ASSIGN(const Paths paths, EnsureProjectLayout(project));
  TRY_ASSIGN(ProjectState state, LoadState(paths));
  TRY_ASSIGN(const ScanResult scan, ProjectFiles(state.Files, FromConfig(project)));
  TRY_ASSIGN(Collected collected, collectFiles(paths, state, scan));
  std::vector<std::string> deleted = deletedPaths(state.Files, collected.current);

  if (requireChanges && collected.added == 0 && collected.changed == 0 && deleted.empty() &&
      !state.LastSnapshotID.empty()) {
    return Fail(ErrNoChanges);
  }

  // Blobs reach the disk before the manifest that names them: one flush for all of them,
  // including any left unflushed by an interrupted earlier run and reused here.
  TRY_WRAP("sync blobs", platform::SyncFileSystem(paths.BlobsDir));

  const Timestamp now = uniqueCreationTime(paths);
  Snapshot snapshot;
  snapshot.ID = FormatSnapshotID(now);
  snapshot.ProjectName = project.Name;
  snapshot.ProjectRoot = project.Root;
  snapshot.CreatedAt = now;
  snapshot.Reason = std::string(reason);
  snapshot.Summary = SnapshotSummary{static_cast<int64_t>(collected.files.size()), collected.added,
                                     collected.changed, static_cast<int64_t>(deleted.size())};
  snapshot.Files = std::move(collected.files);
  snapshot.Deleted = std::move(deleted);
  TRY(saveSnapshot(paths, snapshot));

  state.ProjectName = project.Name;
  state.LastScanAt = now;
  state.LastSnapshotID = snapshot.ID;
  state.Files = std::move(collected.current);
  TRY(SaveState(paths, state));
  return snapshot;
}

Result<Snapshot> SnapshotProject(const ProjectConfig& cfg, std::string_view reason) {
  return snapshotProject(cfg, reason, false);
}

Result<Snapshot> AutoSnapshotProject(const ProjectConfig& cfg, std::string_view reason) {
  return snapshotProject(cfg, reason, true);
}

}  // namespace kestrova
