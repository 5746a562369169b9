#pragma once
// The repository format a new project's backup folder gets.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrova {

// Marks the backup folder `backupDir` as holding `format` (1 or 2). A folder that holds
// snapshots of the other format already is refused: it has to be migrated.
Status prepareBackupFormat(const std::string& backupDir, int64_t format);

}  // namespace kestrova
