#include "store/layout.h"

#include "platform/path.h"
#include "platform/file.h"
#include "store/project_lock.h"

namespace kestrova {
namespace {

// Every snapshot and retention run checks the layout; a file left as it is costs no write and
// needs no free space, and retention must work on a full disk, where it is the way to free some.
Status replaceFileIfDifferent(const std::string& path, std::string_view data) {
  if (auto current = platform::ReadFile(path); current && *current == data) return Ok();
  return platform::WriteFileAtomic(path, data);
}

}  // namespace

Paths PathsFor(const std::string& backupDir) {
  return Paths{
      .ProjectDir = backupDir,
      .SnapshotsDir = path::Join(backupDir, "snapshots"),
      .BlobsDir = path::Join(backupDir, "blobs"),
      .StateFile = path::Join(backupDir, "state.json"),
      .ProjectFile = path::Join(backupDir, "project.json"),
  };
}

Result<Paths> EnsureProjectLayout(const ProjectConfig& cfg, const ProjectLock& lock) {
  Paths paths = PathsFor(cfg.BackupDir);
  // The lock keeps orphan collection, which clears temporary files, away from our write.
  TRY(lock.CheckHolds(paths.ProjectDir));
  for (const std::string& dir : {paths.SnapshotsDir, paths.BlobsDir}) {
    TRY_WRAP("create backup directory " + dir, platform::MakeDirs(dir));
  }
  TRY_WRAP("write project config",
           replaceFileIfDifferent(paths.ProjectFile, EncodeProjectConfig(cfg)));
  return paths;
}

}  // namespace kestrova
