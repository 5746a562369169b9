#pragma once
// Per-project runtime status of the current watch run and the labels shown for it.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/progress.h"
#include "base/time.h"
#include "config/config.h"
#include "service/listener.h"

namespace kestrova {

inline constexpr std::string_view kStatusPaused = "⏸ 已暂停";
inline constexpr std::string_view kStatusStartFailed = "⚠ 启动失败";
inline constexpr std::string_view kStatusWatching = "▶ 监控中";
inline constexpr std::string_view kStatusIdle = "○ 空闲";
inline constexpr std::string_view kStatusStarting = "⌛ 启动中";

// What the watch is doing for a project right now.
struct ProjectActivity {
  Timestamp PendingUntil;  // zero: no change waits out the debounce
  int BackupPercent = -1;  // an automatic backup runs (0 to 100); -1: none

  friend bool operator==(const ProjectActivity&, const ProjectActivity&) = default;
};

// How far an operation is, 0 to 100, by bytes when their total is known, else by files.
int PercentDone(const Progress& progress);

struct projectRuntimeState {
  bool Watching = false;
  bool Failed = false;
  ProjectActivity Activity;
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
  // A change waits out the debounce until `until`.
  void setProjectPending(std::string_view name, Timestamp until);
  // An automatic backup runs; the listener hears of it when its percentage grows.
  void setProjectProgress(std::string_view name, const Progress& progress);
  // The attempt ended: nothing is pending or running.
  void setProjectAttemptEnded(std::string_view name);
  ProjectActivity projectActivity(std::string_view name) const;
  // Tells the listener that something it shows changed (a project's health).
  void notify() const { notifyRuntimeChanged(); }

 private:
  void notifyRuntimeChanged() const;

  Listener<> onRuntime;
  mutable std::mutex stateMu;
  bool runActive = false;
  std::unordered_map<std::string, projectRuntimeState> runtime;
};

}  // namespace kestrova
