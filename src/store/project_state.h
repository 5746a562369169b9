#pragma once
// The per-project state file: what the last snapshot saw, so the next one re-reads only files
// whose size or modification time moved.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/time.h"
#include "scan/scanner.h"
#include "store/layout.h"
#include "store/snapshot.h"

namespace kestrova {

struct ProjectState {
  std::string ProjectName;
  Timestamp LastScanAt;
  std::string LastSnapshotID;
  FileMetaMap Files;
};

// An empty state when the file does not exist; "read state: ..." or "parse state: ...".
Result<ProjectState> LoadState(const Paths& paths);
// Replaces the state file atomically; "write state: ...".
Status SaveState(const Paths& paths, const ProjectState& state);
// As SaveState for the state that describes `snapshot` (its files, ID and creation time) under
// `projectName`, written straight from the manifest's file list without building the map.
Status SaveStateOf(const Paths& paths, std::string_view projectName, const Snapshot& snapshot);

// Whether `state` is the one SaveStateOf writes for `snapshot` under the same project name.
bool stateDescribes(const ProjectState& state, const Snapshot& snapshot);

std::string EncodeState(const ProjectState& state);
Result<ProjectState> DecodeState(const std::string& text);

}  // namespace kestrova
