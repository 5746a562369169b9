#pragma once
// The one object through which the command line and the desktop interface act. It owns the
// two log files, the listeners and the runtime status of the current watch run; every
// operation loads the configuration afresh and saves it whole when it changed something.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "service/background_tasks.h"
#include "service/runtime_status.h"
#include "service/service_types.h"
#include "service/update_check.h"
#include "base/error.h"
#include "config/app_state.h"
#include "config/config.h"
#include "logging/log_files.h"
#include "logging/logger.h"
#include "restore/restore.h"
#include "store/snapshot.h"

namespace kestrova {

class Service {
 public:
  using SnapshotListener = std::function<void(const kestrova::Snapshot&)>;

  // Opens today's log files; fails when they cannot be set up.
  static Result<std::unique_ptr<Service>> NewService();
  // A service without log files (nothing is written, Close has nothing to close).
  Service() = default;
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Waits for background removals, then closes both log files; a second call does nothing.
  Status Close();

  Logger* GetLogger() const { return logger.get(); }
  Logger* GetUserLogger() const { return userLogger.get(); }

  // Log paths and operations the front ends use.
  Result<std::string> ProjectLogPath() const;
  Result<std::string> UserLogPath() const;
  Result<std::string> LogsDir() const;
  // One user-log line with the trimmed text; blank text writes nothing.
  void AppendUserLog(std::string_view text);
  Status ClearUserLog();
  Status ClearBackendLog();

  // Listeners, set before the first watch run starts; each replaces the earlier one.
  void SetSnapshotListener(SnapshotListener listener) { onSnapshot = std::move(listener); }
  void SetRuntimeListener(std::function<void()> listener) { runtime.SetListener(std::move(listener)); }
  const SnapshotListener& snapshotListener() const { return onSnapshot; }

  Result<LoadedConfig> LoadConfig() const;

  // Watches every project that is not paused until `token` is cancelled, then returns once
  // every project's watching has ended; fails when there is nothing to watch or no project
  // could start watching.
  Status Run(std::stop_token token);

  // Runtime status of the watch run.
  void beginWatchRun(const std::vector<ProjectConfig>& projects) { runtime.beginWatchRun(projects); }
  void endWatchRun() { runtime.endWatchRun(); }
  void setProjectWatching(std::string_view name) { runtime.setProjectWatching(name); }
  void setProjectStartupFailed(std::string_view name) { runtime.setProjectStartupFailed(name); }
  std::string projectStatus(const ProjectConfig& project) const { return runtime.projectStatus(project); }

  // Projects.
  Result<AddedProject> AddProject(const AddProjectOptions& options);
  Result<ProjectConfig> UpdateProject(const UpdateProjectOptions& options);
  // Removes the project from the configuration; with `removeBackups` its backup folders go
  // to the trash at once and are removed on a background task.
  Status DeleteProject(std::string_view name, bool removeBackups);
  Status SetProjectPaused(std::string_view name, bool paused);

  // Snapshots.
  Result<std::vector<kestrova::Snapshot>> Snapshot(std::string_view name, std::string_view reason);
  Result<restore::Preview> Restore(std::string_view name, std::string_view snapshotID,
                                   restore::Options options);
  Result<restore::Preview> PreviewRestore(std::string_view name, std::string_view snapshotID,
                                          restore::Options options);
  Result<kestrova::Snapshot> LoadSnapshot(std::string_view name, std::string_view snapshotID);
  Result<int64_t> CleanupSnapshots(std::string_view name, int64_t keep);
  Result<std::map<std::string, int64_t>> CleanupProjects(std::string_view name, int64_t keep);
  Status DeleteSnapshot(std::string_view name, std::string_view snapshotID);

  // Views.
  Result<DoctorReport> Doctor(std::string_view name);
  Result<std::vector<ProjectConfig>> ListProjects();
  Result<std::vector<ProjectListItem>> ListProjectItems();
  Result<std::vector<SnapshotSummaryView>> ListSnapshots(std::string_view name);

  // Restores of only what differs, and of chosen files.
  Result<SnapshotChangePlan> PreviewSnapshotChangeRestore(std::string_view name,
                                                          std::string_view snapshotID,
                                                          std::string_view destination);
  Result<SnapshotChangePlan> RestoreSnapshotChangeFiles(std::string_view name,
                                                        std::string_view snapshotID,
                                                        std::string_view destination);
  Status RestoreSnapshotFiles(std::string_view name, std::string_view snapshotID,
                              const std::vector<std::string>& paths);
  Status RestoreSnapshotFilesTo(std::string_view name, std::string_view snapshotID,
                                const std::vector<std::string>& paths,
                                std::string_view destination);

  // Settings and the remembered watching state.
  Result<SettingsView> LoadSettings();
  Result<SettingsView> UpdateSettings(const UpdateSettingsOptions& options);
  Result<AppState> LoadAppState();
  Status SaveWatchingState(bool watching);

  // Self-update: asks the update server for an offer (ErrNoUpdateServer when none is set),
  // and hands over to the updater, after which the caller exits.
  Result<std::optional<UpdateCheckInfo>> CheckUpdate();
  Status StartUpdateProcess(const UpdateCheckInfo& info);

 private:
  struct ProjectSnapshot {
    ProjectConfig project;
    kestrova::Snapshot snapshot;
  };
  Result<ProjectSnapshot> loadProjectSnapshot(std::string_view name, std::string_view snapshotID);
  Result<SnapshotChangePlan> planChangeRestore(const ProjectSnapshot& loaded,
                                               std::string_view destination);
  void cleanupDeletedProjectBackups(const std::string& name, const std::vector<std::string>& dirs);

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
  SnapshotListener onSnapshot;
  RuntimeStatus runtime;
  BackgroundTasks backgroundTasks;
};

// The label of a snapshot reason in the snapshot list.
std::string localizeSnapshotReason(std::string_view reason);
// A time as the interface shows it: local, YYYY-MM-DD hh:mm:ss.
std::string localTimeText(Timestamp t);

}  // namespace kestrova
