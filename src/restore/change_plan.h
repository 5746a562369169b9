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
// exclude are neither restored over nor deleted); deletes only with `deleteExtras`. Reports
// the phase "compare" (files hashed) and stops on request with ErrStopped.
Result<SnapshotChangePlan> buildSnapshotChangePlan(const Snapshot& snapshot,
                                                   const std::string& target, bool deleteExtras,
                                                   const Rules& rules,
                                                   const OperationControl& control = {});

}  // namespace kestrova
