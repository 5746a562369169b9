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
// "read snapshot: ..." or "parse snapshot: ...".
Result<Snapshot> LoadSnapshot(const std::string& path);
// The manifest of snapshot `id` of the project. An ID is a name, never a path: one with a
// separator or "..", and one that has no manifest, give "snapshot %q not found".
Result<Snapshot> LoadSnapshotByID(const std::string& projectDir, std::string_view id);
// The manifest's ID, time, reason and summary without decoding its file entries: only its
// first and last few kilobytes are read when it has the layout this program writes (the
// summary last); any other manifest is parsed whole. Same errors as LoadSnapshot.
Result<SnapshotHead> LoadSnapshotHead(const std::string& path);

}  // namespace kestrova
