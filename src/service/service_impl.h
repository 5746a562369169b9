#pragma once
// The state behind a Service and the steps its operations share; only the service's own files
// include this.

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "service/background_tasks.h"
#include "service/listener.h"
#include "service/runtime_status.h"
#include "service/service.h"
#include "logging/logger.h"
#include "store/project_lock.h"
#include "store/snapshot.h"
#include "watch/manager.h"

namespace kestrova {

// A snapshot of a project, with the project lock when the caller writes with it.
struct ProjectSnapshot {
  ProjectConfig project;
  kestrova::Snapshot snapshot;
  std::optional<ProjectLock> lock;
};

struct Service::Impl {
  Result<ProjectSnapshot> loadProjectSnapshot(std::string_view name, std::string_view snapshotID);
  // As loadProjectSnapshot, holding the project lock on the backup folder the configuration
  // names once the lock is taken (another process may have moved it meanwhile).
  Result<ProjectSnapshot> lockProjectSnapshot(std::string_view name, std::string_view snapshotID,
                                              const OperationControl& control);
  void retryWatch(ProjectConfig& project, std::stop_token token,
                  const std::function<Status(bool again)>& watchOnce);
  // Creates the backup folder that config.json names for the project when missing (under the
  // backup move lock) and lays it out under its project lock.
  Status layOutProject(const ProjectConfig& project);
  // Keeps the outcome of a backup attempt in the project's health (service_health.cpp).
  void recordBackup(std::string_view project, std::string_view reason, const Status& outcome);
  // Pins the version kept before a mass loss for good and says so in the user log.
  void keepBeforeLoss(std::string_view project, const LossKept& kept);
  // Keeps the files of the project's newest version that look like secrets in its health and
  // tells the user log of each one not known before.
  void notePossibleSecrets(std::string_view project, const std::vector<std::string>& secrets);
  // What a watch of `project` tells of its attempts goes to the runtime status and the health.
  AttemptObserver attemptObserver(const std::string& project);
  void cleanupDeletedProjectBackups(const std::string& name, const std::vector<std::string>& dirs);
  // Backup moves: a dead mover's journal settled (call holding the backup move lock), and
  // every project moved below a new root.
  Status settleUnfinishedMoves();
  Status migrateProjectBackups(Config& cfg, const Config& before, const std::string& newRoot,
                               const OperationControl& control);
  // Where the lines about settled moves go: the backend log.
  std::function<void(const std::string&)> moveLog() {
    return [this](const std::string& line) { logBackend("{}", line); };
  }

  template <typename... Args>
  void logBackend(fmt::format_string<Args...> format, Args&&... args) {
    if (logger) logger->Printf(format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void logUser(fmt::format_string<Args...> format, Args&&... args) {
    if (userLogger) userLogger->Printf(format, std::forward<Args>(args)...);
  }

  std::shared_ptr<Logger> logger;
  std::shared_ptr<Logger> userLogger;
  std::function<Status()> closer;
  Listener<const SnapshotNotice&> onSnapshot;
  Listener<std::string_view> callObserver;
  RuntimeStatus runtime;
  std::atomic<bool> runActive{false};  // a Run is between its start and its return
  std::chrono::milliseconds watchRetryDelay{5000};
  // Held from loading to saving by every operation that changes the configuration or the
  // app-state file.
  std::mutex configMu;
  BackgroundTasks backgroundTasks;
};

}  // namespace kestrova
