#pragma once
// Taking a snapshot: scan the project, store new contents as blobs, write the manifest, then
// the state. Only files whose size or modification time moved are read.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "scan/scanner.h"
#include "store/project_lock.h"
#include "store/snapshot.h"

namespace kestrova {

// With `requireChanges`, fails with ErrNoChanges (and writes no manifest or state) when no
// file was added, changed or deleted and the project already has a snapshot. The caller holds
// the project lock of the backup folder throughout (`lock`). Reports the phases scan and store
// (files of the project, bytes copied); a stop request before the manifest is written fails with ErrStopped and writes
// neither manifest nor state.
Result<Snapshot> snapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                 bool requireChanges, const ProjectLock& lock,
                                 const OperationControl& control = {});

// Always writes a snapshot (manual snapshots).
Result<Snapshot> SnapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                 const ProjectLock& lock, const OperationControl& control = {});
// Writes a snapshot only when something changed or none exists yet, else ErrNoChanges.
Result<Snapshot> AutoSnapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                     const ProjectLock& lock,
                                     const OperationControl& control = {});

// `cfg` normalised against its backup root (the default one for a bare record) and the default
// limits, as a snapshot uses it: a project from the loaded configuration stays as it is, a bare
// record gets its backup folder.
ProjectConfig normalizedProject(const ProjectConfig& cfg);

// The relative paths of `previous` that `current` lacks, in ascending byte order.
std::vector<std::string> deletedPaths(const FileMetaMap& previous,
                                      const std::vector<SnapshotFile>& current);

}  // namespace kestrova
