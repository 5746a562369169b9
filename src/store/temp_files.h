#pragma once
// Temporary files that an interrupted write left in a backup folder.

#include <string>

#include "base/error.h"

namespace kestrova {

// Deletes the files directly in `dir` whose names mark them as temporary; a missing `dir` is
// fine. Only the holder of the project lock writes such files in a backup folder's "blobs" and
// "snapshots", so with the lock held every one found there belongs to a dead writer.
Status removeStaleTempFiles(const std::string& dir);

}  // namespace kestrova
