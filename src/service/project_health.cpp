/*
 * Folds the outcome of a backup attempt into the project's entry of the runtime state, which is
 * created on its first recorded attempt.
 */
#include "service/project_health.h"

#include "base/progress.h"
#include "service/error_kinds.h"
#include "store/snapshot.h"

namespace kestrova {

void recordBackupAttempt(AppState& state, std::string_view project, std::string_view reason,
                         const Status& outcome, Timestamp at) {
  // Returns before the lookup, which would add an entry for a project that has none.
  if (!outcome && outcome.error().Is(ErrStopped)) return;
  ProjectHealth& health = state.Projects[std::string(project)];
  health.LastAttempt = at;
  health.LastReason = std::string(reason);
  if (outcome || outcome.error().Is(ErrNoChanges)) {
    health.LastSuccess = at;
    health.LastError.clear();
    health.LastErrorKind.clear();
    health.ConsecutiveFailures = 0;
    return;
  }
  // LastSuccess is left alone, so it still tells when backups last worked.
  health.LastError = outcome.error().Message();
  health.LastErrorKind = std::string(KindName(KindOf(outcome.error())));
  ++health.ConsecutiveFailures;
}

}  // namespace kestrova
