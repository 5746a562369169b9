#pragma once
// Every version of a project read once, oldest first, keeping only the entries a query asks
// for: a file's history and a search across versions look at all of them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "store/snapshot.h"

namespace kestrova {

using PathFilter = std::function<bool(std::string_view relPath)>;

// The kept entries are shared, not copied: the versions written against one full list share
// it while they hold the same entries.
using SharedFiles = std::shared_ptr<const std::vector<SnapshotFile>>;

struct VersionList {
  SnapshotHead head;
  SharedFiles files;  // the entries the filter kept, path order; never null
};

// Calls `visit` with every snapshot of the project in `projectDir`, oldest first. A format 2
// delta is applied to its base's kept entries, and a base is read once for the deltas that
// follow it, so no complete list is held or rebuilt; for the same reason the lists are not
// checked against their digests here (verify does that). A format 1 manifest is decoded whole.
// A snapshot that retention removes while this reads is left out, as it would be had it been
// removed before. Reports the phase "read snapshots" (snapshots read) and stops on request
// with ErrStopped; "load snapshot <ID>: ..." for a file that cannot be read.
Status ForEachVersionList(const std::string& projectDir, const PathFilter& keep,
                          const std::function<Status(const VersionList&)>& visit,
                          ProgressMeter& meter);

// As ForEachVersionList, for the snapshots `ids` alone (oldest first, whatever their order
// here), so that two versions of one base read it once; "snapshot %q not found" for an ID
// that names none.
Status ForEachVersionListOf(const std::string& projectDir, std::vector<std::string> ids,
                            const PathFilter& keep,
                            const std::function<Status(const VersionList&)>& visit,
                            ProgressMeter& meter);

}  // namespace kestrova
