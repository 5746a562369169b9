#pragma once
// Every version of a project read once, oldest first, keeping only the entries a query asks
// for: a file's history and a search across versions look at all of them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "store/snapshot.h"

namespace kestrova {

using PathFilter = std::function<bool(std::string_view relPath)>;

struct VersionList {
  SnapshotHead head;
  std::vector<SnapshotFile> files;  // the entries the filter kept, path order
};

// Calls `visit` with every snapshot of the project in `projectDir`, oldest first. A format 2
// delta is applied to its base's kept entries, and a base is read once for the deltas that
// follow it, so no complete list is held or rebuilt; for the same reason the lists are not
// checked against their digests here (verify does that). A format 1 manifest is decoded whole.
// Reports the phase "read snapshots" (snapshots read) and stops on request with ErrStopped;
// "load snapshot <ID>: ..." for a file that cannot be read.
Status ForEachVersionList(const std::string& projectDir, const PathFilter& keep,
                          const std::function<Status(const VersionList&)>& visit,
                          ProgressMeter& meter);

}  // namespace kestrova
