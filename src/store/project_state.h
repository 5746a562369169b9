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

  friend bool operator==(const ProjectState&, const ProjectState&) = default;
};

// The state without its file entries, which are only counted: enough to tell whether the state
// is the one written for a manifest, at a fraction of the memory of the whole state.
struct StateHead {
  std::string ProjectName;
  Timestamp LastScanAt;
  std::string LastSnapshotID;
  size_t FileCount = 0;
};

// An empty state when the file does not exist; "read state: ..." or "parse state: ...".
Result<ProjectState> LoadState(const Paths& paths);
// Replaces the state file atomically; "write state: ...".
Status SaveState(const Paths& paths, const ProjectState& state);
// As SaveState for the state that describes `snapshot` (its files, ID and creation time) under
// `projectName`, written straight from the manifest's file list without building the map.
Status SaveStateOf(const Paths& paths, std::string_view projectName, const Snapshot& snapshot);

// As LoadState, the file entries counted, not kept.
Result<StateHead> LoadStateHead(const Paths& paths);

// Whether `state` is the one SaveStateOf wrote for the manifest whose head is `snapshot`. The
// state is only ever written whole from the manifest it names, after that manifest, so its
// snapshot ID, time and file count identify it.
bool stateDescribes(const StateHead& state, const SnapshotHead& snapshot);

std::string EncodeState(const ProjectState& state);
Result<ProjectState> DecodeState(const std::string& text);
Result<StateHead> DecodeStateHead(const std::string& text);

}  // namespace kestrova
