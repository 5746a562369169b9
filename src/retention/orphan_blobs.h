#pragma once
// Deletes blobs that no remaining manifest references, and what interrupted writes left.

#include <string>

#include "base/error.h"

namespace kestrova::retention {

// Reads every remaining manifest first; if any cannot be read, nothing is removed. Then every
// file below "blobs" that none of them references is deleted, whatever its name, as are
// temporary files of interrupted writes in the backup folder and its "snapshots" folder.
// Empty folders below "blobs" go last. Call it with the project lock held.
Status pruneOrphanBlobs(const std::string& projectDir);

// Deletes every empty folder below `root`, and `root` itself when it ends up empty. A
// missing `root` is fine.
Status removeEmptyDirs(const std::string& root);

}  // namespace kestrova::retention
