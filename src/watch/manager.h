#pragma once
// Keeps one project backed up while a watch run is active: change notifications on every
// folder the rules do not exclude, a startup snapshot, then one debounce timer fed by the
// notifications and a periodic ticker, a snapshot attempt whenever it fires, and pruning after
// each new snapshot.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"
#include "logging/logger.h"
#include "project/rules.h"
#include "store/current_project.h"
#include "store/snapshot.h"
#include "watch/debouncer.h"
#include "watch/folder_watcher.h"
#include "watch/timer_source.h"

namespace kestrova {

// A version kept from pruning because the automatic version after it found a large share of
// the project's files deleted or emptied.
struct LossKept {
  std::string KeptID;
  std::string LossID;
  int64_t Lost = 0;       // files deleted or emptied
  int64_t FilesBefore = 0;  // files of the kept version
};

// What a manager tells of its attempts while it runs; every member may be empty. Called on the
// manager's tasks.
struct AttemptObserver {
  // A change arrived; an attempt follows once the project has been quiet for `delay`.
  std::function<void(std::chrono::seconds delay)> pending;
  // An attempt is under way (a first report with no counts when it starts).
  std::function<void(const Progress&)> progress;
  // An attempt ended: a new version (Ok), nothing to store (ErrNoChanges) or its failure; no
  // outcome for an attempt skipped, or stopped because the run ends.
  std::function<void(std::string_view reason, const std::optional<Status>& outcome)> ended;
  // The version before a mass loss was spared by this attempt's pruning; called after the
  // project lock is released, before `ended`, so the pin can be kept for good.
  std::function<void(const LossKept&)> keptBeforeLoss;
  // The files of a new version that look like secrets (none: an empty list).
  std::function<void(const std::vector<std::string>&)> possibleSecrets;
};

// What a manager works with. The defaults are the system's watcher and timers, the store's
// automatic snapshot and the project's retention; tests replace them.
struct ManagerEnv {
  WatcherFactory newWatcher = NewSystemFolderWatcher;
  std::unique_ptr<TimerSource> timers;  // none: the system's timers
  // Both run under the project lock of the folder the project names.
  std::function<Result<Snapshot>(const ProjectConfig&, std::string_view reason,
                                 const ProjectLock& lock)>
      autoSnapshot;
  std::function<Status(const ProjectConfig&, const ProjectLock& lock)> applyRetention;
  // Where the configuration keeps the project now (required): every attempt runs on the
  // project as configured at that moment, under the lock of the backup folder named then: a
  // folder moved while watching (by this process or another) is followed, and an attempt for
  // a project renamed, removed or given another root is skipped.
  ProjectLookup lookup;
  AttemptObserver observer;
};

class Manager {
 public:
  using SnapshotCallback = std::function<void(const SnapshotHead&)>;
  using ReadyCallback = std::function<void()>;

  // `userLogger`, `onSnapshotComplete` and `onReady` may be absent.
  static std::unique_ptr<Manager> New(ProjectConfig project, Logger* logger, Logger* userLogger,
                                      SnapshotCallback onSnapshotComplete,
                                      ReadyCallback onReady, ManagerEnv env = {});
  // Waits for a snapshot attempt that is still running.
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Watches until `token` is cancelled or the notifications end, then returns no error. Fails
  // only when watching cannot be set up; then no startup snapshot is taken and onReady is not
  // called. An attempt running when it returns finishes on its own task.
  Status Run(std::stop_token token);

 private:
  Manager(ProjectConfig project, Logger* logger, Logger* userLogger,
          SnapshotCallback onSnapshotComplete, ReadyCallback onReady, ManagerEnv env);

  void takeStartupSnapshot();
  // Tells the observer that an attempt begins.
  void beginAttempt();
  void runScheduledSnapshot(const std::string& reason);
  // What one attempt wrote: its version's head, and the version kept before a mass loss.
  struct Attempted {
    SnapshotHead head;
    std::optional<LossKept> kept;
    std::vector<std::string> possibleSecrets;
  };
  // One attempt, with pruning after a new snapshot. None when it is skipped because the
  // project is no longer configured under its name and root (logged here).
  Result<std::optional<Attempted>> attemptSnapshot(std::string_view reason);
  // Tells the observer the attempt's end (and a version kept before a mass loss).
  void reportAttempt(std::string_view reason, const Result<std::optional<Attempted>>& attempt);
  // Takes the folder the configuration names now for the next attempts.
  void followBackupDir(const ProjectConfig& current);
  void reportSkipped(std::string_view reason);
  // Whether `error` only says that the run was stopped meanwhile.
  bool stoppedByRun(const Error& error) const;
  // After a new snapshot: the backend line starting with `done`, the user line with `label`,
  // the callback.
  void reportSnapshot(const SnapshotHead& snapshot, std::string_view done, std::string_view label);
  void handleEvent(FolderWatcher& watcher, const ChangeEvent& event);
  // A change: the debounce timer starts again, and the observer hears how long it waits.
  void scheduleChange();
  void handleError(FolderWatcher& watcher, const Error& error);

  void notifyReady();
  void notifySnapshotComplete(const SnapshotHead& snapshot);
  void appendUserLog(std::string_view text);
  void appendSnapshotUserLog(const SnapshotHead& snapshot, std::string_view label);
  template <typename... Args>
  void logBackend(fmt::format_string<Args...> format, Args&&... args) {
    if (logger) logger->Printf(format, std::forward<Args>(args)...);
  }

  const ProjectConfig project;
  Logger* const logger;
  Logger* const userLogger;
  const SnapshotCallback onSnapshotComplete;
  const ReadyCallback onReady;

  ManagerEnv env_;
  Rules rules_;
  const std::chrono::seconds debounceDelay_;
  std::mutex seenMu_;  // guards the next two; attempts may overlap
  std::string backupDir_;  // where the last attempt found the backups
  bool skipReported_ = false;  // the user heard of skipped attempts since the last one ran
  std::stop_token runToken_;  // of the current Run; set before any attempt starts
  std::unique_ptr<Debouncer> debounce_;
  // Last: destroyed first, it waits for an attempt still running on one of its tasks, which
  // uses everything above.
  std::unique_ptr<TimerSource> timers_;
};

// The user-log label of a snapshot reason.
std::string formatReasonLabel(std::string_view reason);

// Adds `root` and every folder below it that the rules do not exclude, parents before
// children; `root` itself is never tested. Links to folders are neither followed nor added.
Status addRecursiveWatchers(FolderWatcher& watcher, const Rules& rules, const std::string& root);

}  // namespace kestrova
