#pragma once
// How each project's backups have been going: the last success, the last attempt's outcome and
// the failures since the last success, kept in the runtime state across launches.

#include <string_view>

#include "base/error.h"
#include "base/time.h"
#include "config/app_state.h"

namespace kestrova {

// Records one backup attempt of `project` at `at`: a success (a new version, or nothing that
// needed one) clears the failures; a failure keeps its text and kind and counts. An attempt
// stopped on request is no outcome and changes nothing.
void recordBackupAttempt(AppState& state, std::string_view project, std::string_view reason,
                         const Status& outcome, Timestamp at);

}  // namespace kestrova
