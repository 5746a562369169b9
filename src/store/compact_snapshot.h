#pragma once
// Reading and writing whole format 2 snapshot files. A delta is rebuilt from its base, and
// every rebuilt list is checked against the digest in its header before it is used.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "store/compact_list.h"
#include "store/layout.h"
#include "store/snapshot.h"

namespace kestrova {

// A snapshot that retention removed while deltas still need it as their base stays as
// "<ID>.base" in the snapshots folder, which no listing shows.
std::string HiddenBasePath(const std::string& snapshotsDir, const std::string& id);

// The whole file of the snapshot `id` as a base: its visible file, else its hidden one.
Result<std::string> ReadBaseText(const std::string& snapshotsDir, const std::string& id);

// The header of a format 2 snapshot file from its first line; none for a format 1 manifest.
Result<std::optional<ListHeader>> ReadListHeader(const std::string& file);

// The snapshot of the format 2 file split into `parts`, found in `snapshotsDir` (where its
// base is looked up). "parse snapshot: ..." for a damaged body, "list of snapshot %s does not
// match its digest" for a list that rebuilds wrong, "base %s: ..." for a base that cannot be
// read.
Result<Snapshot> DecodeCompactSnapshot(const CompactParts& parts, const std::string& snapshotsDir);

// The complete list of the snapshot `id` as a base: its visible or hidden file, of either
// format; a format 2 base must be a full list.
Result<std::vector<SnapshotFile>> LoadBaseList(const std::string& snapshotsDir,
                                               const std::string& id);

// The full list that the next deltas are written against: its compressed body, which a delta
// is computed from entry by entry, costs less memory than its entries or its body decoded.
struct ListBase {
  std::string id;
  std::string frame;       // the body as one zstd frame
  std::string digest;      // its list_sha256
  int64_t fileBytes = 0;   // of the base's own file
  int64_t deltaBytes = 0;  // of the snapshot files written against it since
};

// The file text of `snapshot`: a delta against `base` while the deltas since it stay below half
// its size, else a full list (also when the base's body does not match its digest). After a
// delta, the base's deltaBytes grow; when a full list is written, `base` becomes it if the
// caller writes more snapshots after this one (kKeep), else it is dropped.
enum class NextBase { kKeep, kDrop };
Result<std::string> EncodeNextSnapshot(const Snapshot& snapshot, std::optional<ListBase>& base,
                                       NextBase next);

// Writes "<ID>.json" in format 2 and makes it durable: a delta against the newest snapshot's
// full list while the deltas since it stay below half its size, else a new full list.
Status saveCompactSnapshot(const Paths& paths, const Snapshot& snapshot);

}  // namespace kestrova
