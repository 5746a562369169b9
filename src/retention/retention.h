#pragma once
// Retention: removing the oldest snapshots beyond a number to keep, removing one snapshot,
// bringing the state back in line with the newest remaining manifest, collecting orphan blobs.
// Every operation holds the project lock, so it never overlaps a snapshot of the project.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "store/layout.h"
#include "store/project_state.h"

namespace kestrova::retention {

// Removes the oldest manifests so that `keepRecent` remain (pinned ones spared and not counted
// when `respectPinned`), refreshes the state and collects orphan blobs: every one in the blobs
// folder when pins are not respected (an explicit cleanup), else only among the blobs that the
// removed snapshots named, when something was removed. Returns the number removed.
// A stop request ends only the orphan collection (ErrStopped, saying how many were removed).
// Each of these runs under the project lock its caller holds (`lock`).
Result<int64_t> PruneSnapshots(const ProjectConfig& project, int64_t keepRecent,
                               bool respectPinned, const ProjectLock& lock,
                               const OperationControl& control = {});

// The automatic run after a snapshot: the project's own keep count, pins spared.
Result<int64_t> Apply(const ProjectConfig& project, const ProjectLock& lock);

// Removes the snapshot `snapshotID` (pins not consulted), then refreshes the state and
// collects the blobs that only it named; "snapshot %q not found" when there is no such
// manifest.
Status DeleteSnapshot(const ProjectConfig& project, const std::string& snapshotID,
                      const ProjectLock& lock, const OperationControl& control = {});

// Sets the state to the newest remaining manifest (or empties it) and saves it.
Status refreshStateAfterPrune(const Paths& paths, const StateHead& state);

}  // namespace kestrova::retention
