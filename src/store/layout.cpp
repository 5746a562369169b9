#include "store/layout.h"

#include "base/path.h"
#include "platform/file.h"
#include "store/project_lock.h"

namespace kestrova {

Paths PathsFor(const std::string& backupDir) {
  return Paths{
      .ProjectDir = backupDir,
      .SnapshotsDir = path::Join(backupDir, "snapshots"),
      .BlobsDir = path::Join(backupDir, "blobs"),
      .StateFile = path::Join(backupDir, "state.json"),
      .ProjectFile = path::Join(backupDir, "project.json"),
  };
}

Result<Paths> EnsureProjectLayout(const ProjectConfig& cfg) {
  Paths paths = PathsFor(cfg.BackupDir);
  // The lock keeps orphan collection, which clears temporary files, away from our write.
  TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(paths.ProjectDir));
  for (const std::string& dir : {paths.ProjectDir, paths.SnapshotsDir, paths.BlobsDir}) {
    TRY_WRAP("create backup directory " + dir, platform::MakeDirs(dir));
  }
  TRY_WRAP("write project config",
           platform::WriteFileAtomic(paths.ProjectFile, EncodeProjectConfig(cfg)));
  return paths;
}

}  // namespace kestrova
