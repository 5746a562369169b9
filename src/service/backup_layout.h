#pragma once
// Laying out a backup folder before config.json names it, so that a folder that cannot be
// written is refused while nothing is saved yet. Call holding the backup move lock.

#include <cstdint>

#include "base/error.h"
#include "config/config.h"

namespace kestrova {

// Creates the backup folder `project` names when missing and lays it out under its project
// lock.
Status layOutBackupFolder(const ProjectConfig& project);
// As layOutBackupFolder, then marks it as holding `format`; a folder holding snapshots of the
// other format is refused (ErrFormatHeld).
Status prepareNewBackupFolder(const ProjectConfig& project, int64_t format);

}  // namespace kestrova
