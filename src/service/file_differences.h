#pragma once
// Which files differ between two versions, or between a version and a folder, and their line
// differences.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "project/rules.h"
#include "service/service_types.h"
#include "store/snapshot.h"

namespace kestrova {

using PathSelection = std::function<bool(std::string_view relPath)>;

// The files added, changed (other content) and deleted from the list `from` to the list `to`
// (both in path order), path order.
std::vector<FileDifference> versionDifferences(const std::vector<SnapshotFile>& from,
                                               const std::vector<SnapshotFile>& to,
                                               const PathSelection& selected);

// The files added, changed and deleted from `from` to the folder `root` now, judged as a change
// restore judges (a file with the recorded size and time is not read); phase "compare".
Result<std::vector<FileDifference>> folderDifferences(const Snapshot& from, const std::string& root,
                                                      const Rules& rules,
                                                      const PathSelection& selected,
                                                      const OperationControl& control);

// Where the two sides of a difference are read from: the blobs of a version's files, or the
// folder now for a missing `to`.
struct DifferenceSides {
  const std::string& backupDir;
  const std::vector<SnapshotFile>& from;
  const std::vector<SnapshotFile>* to;  // null: the folder `root`
  const std::string& root;
};

// Fills in the kind of content of `difference` and, for text, its hunks.
Status addLineDifferences(const DifferenceSides& sides, FileDifference& difference);

}  // namespace kestrova
