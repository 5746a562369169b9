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

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "service/service_types.h"
#include "service/update_check.h"
#include "base/error.h"
#include "base/progress.h"

namespace kestrova {

class Service {
 public:
  using SnapshotListener = std::function<void(const SnapshotNotice&)>;

  // Opens today's log files; fails when they cannot be set up.
  static Result<std::unique_ptr<Service>> NewService();
  // A service without log files (nothing is written, Close has nothing to close).
  Service();
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Waits for background removals, then closes both log files; a second call does nothing.
  Status Close();

  // Called on the calling thread at the start of every operation with its name, so a front
  // end can check where it calls the service from (the window: never on its UI thread).
  void SetCallObserver(std::function<void(std::string_view operation)> observer);

  // Log paths and operations the front ends use.
  Result<std::string> ProjectLogPath() const;
  Result<std::string> UserLogPath() const;
  Result<std::string> LogsDir() const;
  // One user-log (or backend-log) line with the trimmed text; blank text writes nothing.
  // Returns the line as the user log holds it (its time first), without its line feed; empty
  // when there was nothing to write.
  std::string AppendUserLog(std::string_view text);
  void AppendBackendLog(std::string_view text);
  Status ClearUserLog();
  Status ClearBackendLog();

  // Listeners; each replaces the earlier one and may be set from any thread at any time. The
  // snapshot listener is taken by each project of a watch run when it starts; the runtime
  // listener is called on the task that changed the status.
  void SetSnapshotListener(SnapshotListener listener);
  void SetRuntimeListener(std::function<void()> listener);

  Result<LoadedConfig> LoadConfig() const;

  // Watches every project that is not paused until `token` is cancelled, then returns once
  // every project's watching has ended (a startup snapshot in progress is stopped too); fails
  // when there is nothing to watch, no project could start watching, or another run of this
  // service is active (ErrBusy). A project that fails to start while others watch is tried
  // again with growing delays (the user log says so once, and again when it works).
  Status Run(std::stop_token token);

  // A project whose watch fails to start while others are watched is tried again after this
  // delay, then after twice as long each time, up to five minutes.
  void SetWatchRetryDelay(std::chrono::milliseconds first);
  static constexpr std::chrono::milliseconds kMaxWatchRetryDelay{5 * 60 * 1000};

  // The status label of a project in the current watch run.
  std::string projectStatus(const ProjectConfig& project) const;

  // Projects.
  // The settings a new project starts with (timing: the built-in global defaults).
  static ProjectSettings NewProjectDefaults();
  // Refused before anything is written (service/error_kinds.h): a blank or path-like name, a
  // relative or missing folder, one at, inside or around the backup root, or another
  // project's (unless allowed); the backup folder is laid out before config.json names it.
  Result<AddedProject> AddProject(const AddProjectOptions& options);
  // The projects (but `except`) whose folder is `root`, lies inside it or holds it: what an
  // add or a new folder of `except` would back up twice.
  Result<std::vector<ProjectOverlap>> ProjectOverlaps(std::string_view root,
                                                      std::string_view except = {});
  // A new name moves the backup folder (phase "move"; stopped, the folder stays where it was
  // and the configuration is unchanged).
  Result<ProjectConfig> UpdateProject(const UpdateProjectOptions& options,
                                      const OperationControl& control = {});
  // Removes the project from the configuration; with `removeBackups` its backup folders go
  // to the trash at once and are removed on a background task.
  Status DeleteProject(std::string_view name, bool removeBackups,
                       const OperationControl& control = {});
  Status SetProjectPaused(std::string_view name, bool paused);
  // Adds a project with the default settings for each folder dropped onto the project list,
  // named after the folder (made unique); says what became of each one.
  Result<std::vector<DroppedFolder>> AddDroppedFolders(const std::vector<std::string>& folders);

  // Rules (service/service_rules.cpp). What the rules of a project not yet saved take from its
  // folder: one scan that writes nothing.
  Result<RulesPreview> PreviewRules(const RulesDraft& draft);
  // Why each path is, or is not, backed up: the decision a scan would make now. Paths are
  // absolute inside the project's folder or relative to it (ProjectPath gives such a path for
  // one typed in another folder).
  Result<std::vector<PathExplanation>> ExplainPaths(std::string_view name,
                                                    const std::vector<std::string>& paths);
  Result<std::vector<PathExplanation>> ExplainDraftPaths(const RulesDraft& draft,
                                                         const std::vector<std::string>& paths);
  // Adds a pattern to the project's excluded files for each path below its folder (the
  // possible secrets a version holds); returns the patterns added.
  Result<std::vector<std::string>> ExcludeFiles(std::string_view name,
                                                const std::vector<std::string>& relPaths);

  // Snapshots.
  Result<std::vector<kestrova::Snapshot>> Snapshot(std::string_view name, std::string_view reason,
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
  Result<std::vector<SnapshotSummaryView>> ListSnapshots(std::string_view name,
                                                         const SnapshotListFilter& filter = {});

  // Versions of files (service_history.cpp). Each reads every version's list once (phase
  // "read snapshots", versions read) and stops on request with ErrStopped.
  // The versions in which the file `path` (relative to the project folder) was added, changed,
  // deleted or re-created; also for a file that no longer exists.
  Result<FileHistory> History(std::string_view name, std::string_view path,
                              const OperationControl& control = {});
  // The paths any version held that contain `pattern` (letter case aside), or that match it
  // when it holds a wildcard (base/glob.h, the whole relative path); path order.
  Result<std::vector<FoundFile>> FindFiles(std::string_view name, std::string_view pattern,
                                           const OperationControl& control = {});
  // The files added, changed and deleted from one version to another or to the project folder
  // now (phase "compare" for the folder), with the line differences of text files.
  Result<Comparison> Compare(const CompareRequest& request, const OperationControl& control = {});
  // `path` as a path relative to the project folder with "/" separators: an absolute path must
  // lie in the folder; a relative one is taken from `currentDir` when that lies in the folder,
  // else from the project folder. ErrOutsideProject when it leaves the folder.
  Result<std::string> ProjectPath(std::string_view name, std::string_view path,
                                  std::string_view currentDir);

  // Restores. PlanRestore finds what a restore would do, writing nothing and taking no lock.
  // What differs is judged as buildSnapshotChangePlan does: a file with the size and time the
  // snapshot recorded is taken as unchanged without being read. ApplyRestore carries a plan
  // out under the project lock; with `keepFirst` and a target in the project folder, the work
  // there that the newest version lacks is first stored as a "before-restore" version (its ID
  // in the outcome), under the same lock, so nothing can slip in between.
  Result<RestorePlan> PlanRestore(const RestoreRequest& request,
                                  const OperationControl& control = {});
  Result<RestoreOutcome> ApplyRestore(const RestorePlan& plan, bool keepFirst,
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
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The label of a snapshot reason in the snapshot list.
std::string localizeSnapshotReason(std::string_view reason);
// A time as the interface shows it: local, YYYY-MM-DD hh:mm:ss.
std::string localTimeText(Timestamp t);

}  // namespace kestrova
