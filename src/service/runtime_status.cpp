#include "service/runtime_status.h"

#include "base/text.h"

namespace kestrova {

std::string projectRuntimeKey(std::string_view name) { return ToLower(TrimSpace(name)); }

void RuntimeStatus::notifyRuntimeChanged() const {
  onRuntime();
}

void RuntimeStatus::beginWatchRun(const std::vector<ProjectConfig>& projects) {
  {
    std::lock_guard lock(stateMu);
    runActive = true;
    runtime.clear();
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
    runtime[projectRuntimeKey(name)] = projectRuntimeState{true, false};
  }
  notifyRuntimeChanged();
}

void RuntimeStatus::setProjectStartupFailed(std::string_view name) {
  {
    std::lock_guard lock(stateMu);
    runtime[projectRuntimeKey(name)] = projectRuntimeState{false, true};
  }
  notifyRuntimeChanged();
}

std::string RuntimeStatus::projectStatus(const ProjectConfig& project) const {
  if (project.Paused) return std::string(kStatusPaused);
  std::lock_guard lock(stateMu);
  const auto found = runtime.find(projectRuntimeKey(project.Name));
  const projectRuntimeState state = found == runtime.end() ? projectRuntimeState{} : found->second;
  if (state.Failed) return std::string(kStatusStartFailed);
  if (state.Watching) return std::string(kStatusWatching);
  if (!runActive) return std::string(kStatusIdle);
  return std::string(kStatusStarting);
}

}  // namespace kestrova
