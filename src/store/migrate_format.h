#pragma once
// Moving a backup folder from one repository format to the other.

#include "base/error.h"
#include "base/progress.h"
#include "store/layout.h"
#include "store/project_lock.h"
#include "store/repo_format.h"

namespace kestrova {

// Rewrites every snapshot and blob of the backup folder in `target` format while `lock` (its
// project lock) is held, then writes the marker. Each file is replaced whole, so a run cut short
// at any moment leaves every snapshot readable (readers take either format file by file) and
// the marker naming the old format; running it again finishes the work. A list that cannot be
// read stops the run with "migrate snapshot %s: ..." before the marker changes; a blob whose
// content does not match its name is left as it is. Reports the phases "migrate snapshots" and
// "migrate blobs"; a stop request ends it between two files with ErrStopped.
Status MigrateRepoFormat(const ProjectLock& lock, const Paths& paths, RepoFormat target,
                         const OperationControl& control = {});

}  // namespace kestrova
