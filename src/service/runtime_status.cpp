/*
 * Holds what the watch is doing for each project in a map guarded by stateMu, and derives the
 * label and activity shown for it. The setters change an entry under the lock and call the
 * listener after releasing it, so a listener may read the status back without locking the mutex
 * twice on one thread. beginWatchRun fills the map, endWatchRun empties it, and in between entries
 * are found by the normalized name.
 */
#include "service/runtime_status.h"

#include <algorithm>

#include "base/text.h"

namespace kestrova {

int PercentDone(const Progress& progress) {
  // Both numbers are taken in the same unit, bytes or files. `done` is capped at the total below,
  // so the result cannot pass 100, and the division rounds down: 3 of 8 gives 300 / 8 = 37.
  const uint64_t done = progress.bytesTotal ? progress.bytesDone : progress.filesDone;
  const uint64_t total = progress.bytesTotal ? progress.bytesTotal : progress.filesTotal;
  if (total == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
}

std::string projectRuntimeKey(std::string_view name) { return ToLower(TrimSpace(name)); }

void RuntimeStatus::notifyRuntimeChanged() const {
  onRuntime();
}

void RuntimeStatus::beginWatchRun(const std::vector<ProjectConfig>& projects) {
  {
    std::lock_guard lock(stateMu);
    runActive = true;
    runtime.clear();
    // A default entry is neither watching nor failed, which projectStatus reports as starting
    // while the run is active.
    for (const auto& project : projects) runtime[projectRuntimeKey(project.Name)] = {};
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::endWatchRun() {
  {
    std::lock_guard lock(stateMu);
    runActive = false;
    runtime.clear();
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::setProjectWatching(std::string_view name) {
  {
    std::lock_guard lock(stateMu);
    projectRuntimeState& state = runtime[projectRuntimeKey(name)];
    state.Watching = true;
    state.Failed = false;
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::setProjectStartupFailed(std::string_view name) {
  {
    std::lock_guard lock(stateMu);
    // Replaces the whole entry, so a pending wait or a percentage goes too; setProjectWatching
    // keeps them.
    runtime[projectRuntimeKey(name)] = projectRuntimeState{false, true, {}};
  }
  notifyRuntimeChanged();
}

std::string RuntimeStatus::projectStatus(const ProjectConfig& project) const {
  // A pause comes from the configuration and outranks whatever the run recorded, so it needs no
  // lock.
  if (project.Paused) return std::string(kStatusPaused);
  std::lock_guard lock(stateMu);
  const auto found = runtime.find(projectRuntimeKey(project.Name));
  const projectRuntimeState state = found == runtime.end() ? projectRuntimeState{} : found->second;
  if (state.Failed) return std::string(kStatusStartFailed);
  if (state.Watching) return std::string(kStatusWatching);
  if (!runActive) return std::string(kStatusIdle);
  return std::string(kStatusStarting);
}

void RuntimeStatus::setProjectPending(std::string_view name, Timestamp until) {
  {
    std::lock_guard lock(stateMu);
    runtime[projectRuntimeKey(name)].Activity.PendingUntil = until;
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::setProjectProgress(std::string_view name, const Progress& progress) {
  // Every five points: a refresh of the project list per report would be too many.
  constexpr int kStep = 5;
  const int percent = PercentDone(progress);
  {
    std::lock_guard lock(stateMu);
    ProjectActivity& activity = runtime[projectRuntimeKey(name)].Activity;
    // -1 / 5 is 0 in integer division, so without this flag a first report of 0 to 4 percent would
    // look like no change and be dropped. Later, going from 42 to 44 stays in step 8 and returns
    // without a notice; 45 reaches step 9 and is reported.
    const bool starting = activity.BackupPercent < 0;
    if (!starting && percent / kStep == activity.BackupPercent / kStep) return;
    activity.BackupPercent = percent;
    // The wait that led to this attempt is over; a change during it arms a new one.
    if (starting) activity.PendingUntil = {};
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::setProjectAttemptEnded(std::string_view name) {
  {
    std::lock_guard lock(stateMu);
    ProjectActivity& activity = runtime[projectRuntimeKey(name)].Activity;
    activity.BackupPercent = -1;
    // A wait that ends in the future is kept, since a change during the attempt may have armed it;
    // a past or unset one is cleared.
    if (activity.PendingUntil <= Timestamp::Now()) activity.PendingUntil = {};
  }
  notifyRuntimeChanged();
}

ProjectActivity RuntimeStatus::projectActivity(std::string_view name) const {
  std::lock_guard lock(stateMu);
  const auto found = runtime.find(projectRuntimeKey(name));
  return found == runtime.end() ? ProjectActivity{} : found->second.Activity;
}

}  // namespace kestrova
