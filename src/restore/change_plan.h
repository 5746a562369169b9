#pragma once
// The plan of a change restore: which files of a snapshot differ from a folder now (to be
// copied back) and which files of the folder the snapshot lacks (to be deleted).

#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "project/rules.h"
#include "store/snapshot.h"

namespace kestrova {

// What a change restore copies back and deletes: relative "/" paths, each list sorted.
struct SnapshotChangePlan {
  std::vector<std::string> Restore;
  std::vector<std::string> Delete;

  friend bool operator==(const SnapshotChangePlan&, const SnapshotChangePlan&) = default;
};

// Compares `snapshot` with the files below `target` that `rules` select (files the rules
// exclude are neither restored over nor deleted); deletes only with `deleteExtras`. A target
// file whose size and modification time equal those the snapshot recorded for it counts as
// unchanged without being read, as a snapshot trusts its state: one whose bytes were changed
// behind an unchanged size and time is not restored. Every other file is hashed. Restored
// files carry the time of the restore, so a later comparison hashes them again. Reports the
// phase "compare" (files looked at) and stops on request with ErrStopped.
Result<SnapshotChangePlan> buildSnapshotChangePlan(const Snapshot& snapshot,
                                                   const std::string& target, bool deleteExtras,
                                                   const Rules& rules,
                                                   const OperationControl& control = {});

}  // namespace kestrova
