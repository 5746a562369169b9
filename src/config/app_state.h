#pragma once
// Runtime state remembered between launches, kept apart from the settings: whether the watch
// ran, and how each project's backups have been going.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/time.h"

namespace kestrova {

// A version pinned because the version after it found a large share of the project gone.
struct KeptBeforeLoss {
  std::string KeptID;  // the pinned version
  std::string LossID;  // the version that found the files gone
  int64_t Lost = 0;    // files deleted or emptied

  friend bool operator==(const KeptBeforeLoss&, const KeptBeforeLoss&) = default;
};

// How one project's backups have been going.
struct ProjectHealth {
  Timestamp LastSuccess;  // zero: no success recorded
  Timestamp LastAttempt;  // zero: no attempt recorded
  std::string LastReason;  // of the last attempt, as recorded ("fsnotify", "manual", ...)
  std::string LastError;  // the last attempt's failure in full; empty when it succeeded
  std::string LastErrorKind;  // the failure's kind by name, for a front end's own words
  int64_t ConsecutiveFailures = 0;
  std::vector<KeptBeforeLoss> Kept;
  // Files of the newest version that look like secrets (the backups are not encrypted); each
  // one is told in the user log once, when it first appears here.
  std::vector<std::string> PossibleSecrets;

  bool Failing() const { return ConsecutiveFailures > 0; }
  friend bool operator==(const ProjectHealth&, const ProjectHealth&) = default;
};

struct AppState {
  bool Watching = false;  // watching was running when the state was last saved
  // By project name as configured.
  std::map<std::string, ProjectHealth> Projects;

  friend bool operator==(const AppState&, const AppState&) = default;
};

struct LoadedAppState {
  AppState state;
  std::string path;
};

// A missing state file gives the empty state; nothing is created.
Result<LoadedAppState> LoadAppState();
// Writes the state file, creating its folder; returns the file's path.
Result<std::string> SaveAppState(const AppState& state);

std::string EncodeAppState(const AppState& state);
Result<AppState> DecodeAppState(std::string_view text);

}  // namespace kestrova
