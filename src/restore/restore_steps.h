#pragma once
// The steps that BuildPreview and Apply share.

#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "restore/restore.h"

namespace kestrova::restore {

// The entry whose RelPath equals `relPath` after cleaning ("./src/a.go" finds src/a.go).
const SnapshotFile* findSnapshotFile(const Snapshot& snapshot, const std::string& relPath);

// The entry of `options.File`, or "file %q not found in snapshot".
Result<const SnapshotFile*> requestedFile(const Snapshot& snapshot, const Options& options);

// Where a single-file restore writes: the destination itself, else the entry's place below
// the project root.
Result<std::string> singleFileTarget(const SnapshotFile& entry, const Options& options);

// The blob file of `blobPath` below the backup folder's "blobs" folder, or an error when the
// path is absolute or leads out of that folder.
Result<std::string> blobSourcePath(const std::string& backupDir, const std::string& blobPath);

// Where an entry lands below `targetRoot`, or an error when its path is absolute or leads out
// of `targetRoot`.
Result<std::string> entryTarget(const std::string& targetRoot, const std::string& relPath);

// The root a whole-project restore writes into.
std::string targetRoot(const Options& options);

Result<Preview> buildSingleFilePreview(const Snapshot& snapshot, const Options& options);
// Counts the entries looked at on `meter` (may be null) and stops there on request.
Result<Preview> buildProjectPreview(const Snapshot& snapshot, const Options& options,
                                    ProgressMeter* meter = nullptr);

// Files below `root` that the project's rules select (the only ones a restore may delete).
Result<std::vector<std::string>> restorableDeleteCandidates(const std::string& root,
                                                            const Options& options);

// Streams the blob `source` into `target` through a temporary file beside it. A stop on
// `meter` leaves the target as it was.
Status copyBlob(const std::string& source, const std::string& target,
                ProgressMeter* meter = nullptr);

}  // namespace kestrova::restore
