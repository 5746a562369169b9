#pragma once
// The one object through which the command line and the desktop interface act. It owns the
// two log files, the listeners and the runtime status of the current watch run; every
// operation loads the configuration afresh and saves it whole when it changed something.
//
// Threads: every operation may be called from any thread, also while a watch run is active.
// Operations that change the configuration file (projects, settings, the watching state) are
// serialised within the process, so two of them never lose each other's change; reads are
// not held up by them. At most one watch run is active per service. Long operations take an
// OperationControl as their last argument: its sink hears their progress (on the calling
// thread or the operation's workers) and its stop token ends them early, leaving the
// backups consistent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "service/background_tasks.h"
#include "service/listener.h"
#include "service/runtime_status.h"
#include "service/service_types.h"
#include "service/update_check.h"
#include "base/error.h"
#include "base/progress.h"
#include "config/app_state.h"
#include "config/config.h"
#include "logging/log_files.h"
#include "logging/logger.h"
#include "restore/restore.h"
#include "store/project_lock.h"
#include "store/snapshot.h"

namespace kestrova {

class Service {
 public:
  using SnapshotListener = std::function<void(const SnapshotNotice&)>;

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

  // Listeners; each replaces the earlier one and may be set from any thread at any time. The
  // snapshot listener is taken by each project of a watch run when it starts; the runtime
  // listener is called on the task that changed the status.
  void SetSnapshotListener(SnapshotListener listener) { onSnapshot.Set(std::move(listener)); }
  void SetRuntimeListener(std::function<void()> listener) { runtime.SetListener(std::move(listener)); }

  Result<LoadedConfig> LoadConfig() const;

  // Watches every project that is not paused until `token` is cancelled, then returns once
  // every project's watching has ended (a startup snapshot in progress is stopped too); fails
  // when there is nothing to watch, no project could start watching, or another run of this
  // service is active (ErrBusy). A project that fails to start while others watch is tried
  // again with growing delays (the user log says so once, and again when it works).
  Status Run(std::stop_token token);

  // A project whose watch fails to start while others are watched is tried again after this
  // delay, then after twice as long each time, up to five minutes.
  void SetWatchRetryDelay(std::chrono::milliseconds first) { watchRetryDelay = first; }
  static constexpr std::chrono::milliseconds kMaxWatchRetryDelay{5 * 60 * 1000};

  // The status label of a project in the current watch run.
  std::string projectStatus(const ProjectConfig& project) const { return runtime.projectStatus(project); }

  // Projects.
  Result<AddedProject> AddProject(const AddProjectOptions& options);
  // A new name moves the backup folder (phase "move"; stopped, the folder stays where it was
  // and the configuration is unchanged).
  Result<ProjectConfig> UpdateProject(const UpdateProjectOptions& options,
                                      const OperationControl& control = {});
  // Removes the project from the configuration; with `removeBackups` its backup folders go
  // to the trash at once and are removed on a background task.
  Status DeleteProject(std::string_view name, bool removeBackups,
                       const OperationControl& control = {});
  Status SetProjectPaused(std::string_view name, bool paused);

  // Snapshots.
  Result<std::vector<kestrova::Snapshot>> Snapshot(std::string_view name, std::string_view reason,
                                                   const OperationControl& control = {});
  Result<restore::Preview> Restore(std::string_view name, std::string_view snapshotID,
                                   restore::Options options, const OperationControl& control = {});
  Result<restore::Preview> PreviewRestore(std::string_view name, std::string_view snapshotID,
                                          restore::Options options,
                                          const OperationControl& control = {});
  Result<kestrova::Snapshot> LoadSnapshot(std::string_view name, std::string_view snapshotID);
  Result<int64_t> CleanupSnapshots(std::string_view name, int64_t keep,
                                   const OperationControl& control = {});
  Result<std::map<std::string, int64_t>> CleanupProjects(std::string_view name, int64_t keep,
                                                         const OperationControl& control = {});
  Status DeleteSnapshot(std::string_view name, std::string_view snapshotID,
                        const OperationControl& control = {});

  // Repository formats (service/repo_formats.cpp). Rewrites the project's backup folder in
  // format `format` (1 or 2) under its project lock.
  Status MigrateFormat(std::string_view name, int64_t format, const OperationControl& control = {});
  // Verifies the backup folder of the project `name`, or of every project when empty; damage
  // is in the reports, errors only when a folder cannot be read at all.
  Result<std::vector<ProjectVerification>> Verify(std::string_view name,
                                                  const OperationControl& control = {});

  // Views.
  Result<DoctorReport> Doctor(std::string_view name);
  Result<std::vector<ProjectConfig>> ListProjects();
  Result<std::vector<ProjectListItem>> ListProjectItems();
  Result<std::vector<SnapshotSummaryView>> ListSnapshots(std::string_view name);

  // Restores of only what differs, and of chosen files. What differs is judged as
  // buildSnapshotChangePlan does: a file with the size and time the snapshot recorded is
  // taken as unchanged without being read.
  Result<SnapshotChangePlan> PreviewSnapshotChangeRestore(std::string_view name,
                                                          std::string_view snapshotID,
                                                          std::string_view destination,
                                                          const OperationControl& control = {});
  Result<SnapshotChangePlan> RestoreSnapshotChangeFiles(std::string_view name,
                                                        std::string_view snapshotID,
                                                        std::string_view destination,
                                                        const OperationControl& control = {});
  Status RestoreSnapshotFiles(std::string_view name, std::string_view snapshotID,
                              const std::vector<std::string>& paths,
                              const OperationControl& control = {});
  Status RestoreSnapshotFilesTo(std::string_view name, std::string_view snapshotID,
                                const std::vector<std::string>& paths,
                                std::string_view destination,
                                const OperationControl& control = {});

  // Settings and the remembered watching state.
  Result<SettingsView> LoadSettings();
  // A migration moves the projects one at a time (phase "move"); stopped, each project is
  // either fully moved or untouched, and the configuration names where each one is.
  Result<SettingsView> UpdateSettings(const UpdateSettingsOptions& options,
                                      const OperationControl& control = {});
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
    std::optional<ProjectLock> lock;  // held by restores
  };
  Result<ProjectSnapshot> loadProjectSnapshot(std::string_view name, std::string_view snapshotID);
  // As loadProjectSnapshot, holding the project lock on the backup folder the configuration
  // names once the lock is taken (another process may have moved it meanwhile).
  Result<ProjectSnapshot> lockProjectSnapshot(std::string_view name, std::string_view snapshotID,
                                              const OperationControl& control);
  Result<SnapshotChangePlan> planChangeRestore(const ProjectSnapshot& loaded,
                                               std::string_view destination,
                                               const OperationControl& control);

  // Runtime status of the watch run.
  friend class WatchRunScope;
  void beginWatchRun(const std::vector<ProjectConfig>& projects) { runtime.beginWatchRun(projects); }
  void endWatchRun() { runtime.endWatchRun(); }
  void setProjectWatching(std::string_view name) { runtime.setProjectWatching(name); }
  void setProjectStartupFailed(std::string_view name) { runtime.setProjectStartupFailed(name); }
  void retryWatch(ProjectConfig& project, std::stop_token token,
                  const std::function<Status(bool again)>& watchOnce);
  void cleanupDeletedProjectBackups(const std::string& name, const std::vector<std::string>& dirs);
  // Backup moves: a dead mover's journal settled (call holding the backup move lock), and
  // every project moved below a new root.
  Status settleUnfinishedMoves();
  // Where the lines about settled moves go: the backend log.
  std::function<void(const std::string&)> moveLog() {
    return [this](const std::string& line) { logBackend("{}", line); };
  }
  Status migrateProjectBackups(Config& cfg, const Config& before, const std::string& newRoot,
                               const OperationControl& control);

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
  RuntimeStatus runtime;
  std::atomic<bool> runActive{false};  // a Run is between its start and its return
  std::chrono::milliseconds watchRetryDelay{5000};
  // Held from loading to saving by every operation that changes the configuration or the
  // app-state file.
  std::mutex configMu;
  BackgroundTasks backgroundTasks;
};

// The label of a snapshot reason in the snapshot list.
std::string localizeSnapshotReason(std::string_view reason);
// A time as the interface shows it: local, YYYY-MM-DD hh:mm:ss.
std::string localTimeText(Timestamp t);

}  // namespace kestrova
