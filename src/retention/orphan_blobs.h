#pragma once
// Deletes blobs that no remaining manifest references, and what interrupted writes left.

#include <string>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova::retention {

// Cleaned blob paths below a project's "blobs" folder, as lists name them.
using BlobSet = std::unordered_set<std::string>;

// Reads every remaining manifest first; if any cannot be read, nothing is removed. Then every
// file below "blobs" that none of them references is deleted, whatever its name, with the
// folders that this leaves empty, and so are temporary files of interrupted writes in the
// backup folder and its "snapshots" folder. Call it with the project lock held. Reports the
// phases "read snapshots" (manifests) and "remove orphan blobs" (files removed); stops on
// request before the next manifest or removal with ErrStopped, leaving every referenced blob.
Status pruneOrphanBlobs(const std::string& projectDir, const OperationControl& control = {});

// The blobs that the snapshot files `manifests` of the project name, with what their deltas
// take from their bases: read before those snapshots are removed, they are all that removing
// them can leave unreferenced.
Result<BlobSet> blobsNamedBy(const std::string& projectDir,
                             const std::vector<std::string>& manifests);

// As pruneOrphanBlobs, but looks only at the blobs `candidates` (and their other encoding)
// instead of walking the blobs folder, which on a large project costs seconds: what runs after
// every automatic snapshot. What a crashed snapshot wrote and never listed waits for a full
// collection (an explicit cleanup); a later snapshot of the same content uses it meanwhile.
Status collectOrphansAmong(const std::string& projectDir, const BlobSet& candidates,
                           const OperationControl& control = {});

}  // namespace kestrova::retention
