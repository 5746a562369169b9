#pragma once
// Finding a snapshot's file entries by the paths a caller names.

#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.h"
#include "store/snapshot.h"

namespace kestrova::restore {

// The entry whose RelPath equals `relPath` after cleaning ("./src/a.go" finds src/a.go): the
// first such entry of the manifest. One lookup walks the manifest; many use SnapshotIndex.
const SnapshotFile* findSnapshotFile(const Snapshot& snapshot, const std::string& relPath);

// The entry of `relPath`, or "file %q not found in snapshot".
Result<const SnapshotFile*> requestedFile(const Snapshot& snapshot, const std::string& relPath);

// The manifest indexed once, for a call that looks up many paths: the same answers as
// findSnapshotFile and requestedFile. Points into `snapshot`, which must outlive it.
class SnapshotIndex {
 public:
  explicit SnapshotIndex(const Snapshot& snapshot);

  const SnapshotFile* Find(const std::string& relPath) const;
  Result<const SnapshotFile*> Requested(const std::string& relPath) const;

 private:
  std::unordered_map<std::string_view, const SnapshotFile*> byPath_;
};

}  // namespace kestrova::restore
