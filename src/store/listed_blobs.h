#pragma once
// The blobs that the snapshots of a project name, read from files of either format without
// rebuilding each list: orphan collection reads every snapshot of a project.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova {

// Calls `blobPath` with the blob path of every entry of the snapshot files `manifests` (in the
// snapshots folder `snapshotsDir`) and of the bases their deltas need, as written (".blob"
// paths); a hidden base's entries only where a delta still lists them.
// "load snapshot %s: ..." for the first file that cannot be read, then nothing more is
// reported. Counts the files read on `meter` and stops there on request.
Status ForEachListedBlob(const std::string& snapshotsDir, const std::vector<std::string>& manifests,
                         const std::function<void(std::string_view)>& blobPath,
                         ProgressMeter& meter);

// The bases that the format 2 deltas among `manifests` are rebuilt from. `unknown` is set when
// a file's header cannot be read, so that its base, if any, is not known.
struct NeededBases {
  std::vector<std::string> ids;
  bool unknown = false;
  bool Contains(std::string_view id) const;
};
NeededBases BasesNeededBy(const std::vector<std::string>& manifests);

}  // namespace kestrova
