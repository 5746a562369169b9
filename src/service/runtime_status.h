#pragma once
// Per-project runtime status of the current watch run and the labels shown for it.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "service/listener.h"

namespace kestrova {

inline constexpr std::string_view kStatusPaused = "⏸ 已暂停";
inline constexpr std::string_view kStatusStartFailed = "⚠ 启动失败";
inline constexpr std::string_view kStatusWatching = "▶ 监控中";
inline constexpr std::string_view kStatusIdle = "○ 空闲";
inline constexpr std::string_view kStatusStarting = "⌛ 启动中";

struct projectRuntimeState {
  bool Watching = false;
  bool Failed = false;
};

// A project name's key: trimmed, lower case.
std::string projectRuntimeKey(std::string_view name);

class RuntimeStatus {
 public:
  // Called after every change, outside the lock, on the task that made it.
  // May be replaced at any time, from any thread.
  void SetListener(std::function<void()> listener) { onRuntime.Set(std::move(listener)); }

  void beginWatchRun(const std::vector<ProjectConfig>& projects);
  void endWatchRun();
  void setProjectWatching(std::string_view name);
  void setProjectStartupFailed(std::string_view name);
  std::string projectStatus(const ProjectConfig& project) const;

 private:
  void notifyRuntimeChanged() const;

  Listener<> onRuntime;
  mutable std::mutex stateMu;
  bool runActive = false;
  std::unordered_map<std::string, projectRuntimeState> runtime;
};

}  // namespace kestrova
