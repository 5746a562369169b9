#pragma once
// Deletes blobs that no remaining manifest references, and what interrupted writes left.

#include <string>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova::retention {

// Reads every remaining manifest first; if any cannot be read, nothing is removed. Then every
// file below "blobs" that none of them references is deleted, whatever its name, with the
// folders that this leaves empty, and so are temporary files of interrupted writes in the
// backup folder and its "snapshots" folder. Call it with the project lock held. Reports the
// phases "read snapshots" (manifests) and "remove orphan blobs" (files removed); stops on
// request before the next manifest or removal with ErrStopped, leaving every referenced blob.
Status pruneOrphanBlobs(const std::string& projectDir, const OperationControl& control = {});

}  // namespace kestrova::retention
