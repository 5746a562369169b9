#pragma once
// The snapshots of a project are the manifest files in its "snapshots" folder; there is no
// index. These read the folder at the moment of the call.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "store/snapshot.h"

namespace kestrova {

struct SnapshotCount {
  int64_t Count = 0;
  std::string LatestID;  // empty when there is no snapshot
};

// Manifest paths, oldest first (IDs are fixed-width UTC times); "read snapshots dir: ...".
Result<std::vector<std::string>> ListSnapshots(const std::string& projectDir);
// How many manifests there are and the newest one's ID, without opening any of them.
Result<SnapshotCount> SnapshotStats(const std::string& projectDir);
// The snapshot in the file `path`, of either format: a format 2 list is rebuilt and checked
// against its digest. "read snapshot: ...", "parse snapshot: ..." or "load snapshot %s: ...".
Result<Snapshot> LoadSnapshot(const std::string& path);
// Whether `id` can name a snapshot: a file name without separators or "..".
bool IsSnapshotName(std::string_view id);
// The manifest of snapshot `id` of the project. An ID is a name, never a path: one with a
// separator or "..", and one that has no manifest, give "snapshot %q not found".
Result<Snapshot> LoadSnapshotByID(const std::string& projectDir, std::string_view id);
// The file of snapshot `id` of the project, or the error of LoadSnapshotByID for none.
Result<std::string> SnapshotFileByID(const std::string& projectDir, std::string_view id);
// The snapshot's ID, time, reason and summary without decoding its file entries: a format 2
// file's header line; of a format 1 manifest only its first and last few kilobytes when it has
// the layout this program writes (the summary last), else it is parsed whole. Same errors as
// LoadSnapshot.
Result<SnapshotHead> LoadSnapshotHead(const std::string& path);

}  // namespace kestrova
