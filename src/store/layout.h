#pragma once
// A project's backup folder: its parts and the operation that creates them.

#include <string>

#include "base/error.h"
#include "config/config.h"
#include "store/project_lock.h"

namespace kestrova {

struct Paths {
  std::string ProjectDir;
  std::string SnapshotsDir;
  std::string BlobsDir;
  std::string StateFile;
  std::string ProjectFile;
};

// The parts of the backup folder `backupDir`, which is taken unchanged as ProjectDir.
Paths PathsFor(const std::string& backupDir);

// Creates "snapshots" and "blobs" in the backup folder when missing and rewrites "project.json"
// from `cfg` when it differs; the caller holds the folder's project lock.
Result<Paths> EnsureProjectLayout(const ProjectConfig& cfg, const ProjectLock& lock);

}  // namespace kestrova
