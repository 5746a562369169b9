#pragma once
// Checking a backup folder of either format: every snapshot's list rebuilds and matches its
// digest, every blob a list names exists and holds content of the digest in its name.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "store/project_lock.h"

namespace kestrova {

struct DamagedList {
  std::string SnapshotID;
  std::string Problem;
};

struct DamagedBlob {
  std::string Hash;
  std::string Problem;
  std::vector<std::string> Snapshots;  // IDs of the snapshots that name it
};

struct VerifyReport {
  int64_t SnapshotsChecked = 0;
  int64_t BlobsChecked = 0;
  std::vector<DamagedList> Lists;  // snapshot order
  std::vector<DamagedBlob> Blobs;  // digest order
  bool Sound() const { return Lists.empty() && Blobs.empty(); }
};

// Verifies the backup folder `backupDir` while `lock` (its project lock) is held: reads every
// list and every blob once, the blobs on a few threads. Reports the phases "verify snapshots"
// and "verify blobs"; a stop request ends it with ErrStopped. Fails only when the folder
// cannot be listed; damage is reported, not returned as an error.
Result<VerifyReport> VerifyBackups(const ProjectLock& lock, const std::string& backupDir,
                                   const OperationControl& control = {});

}  // namespace kestrova
