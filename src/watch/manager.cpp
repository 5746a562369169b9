#include "watch/manager.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/path.h"
#include "config/defaults.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "retention/retention.h"
#include "store/snapshot_create.h"
#include "watch/system_timers.h"
#include "watch/watch_inbox.h"

namespace kestrova {
namespace {

// A record that skipped validation still gets a delay the clock can hold.
std::chrono::seconds positiveOr(int64_t seconds, int64_t fallback) {
  return std::chrono::seconds(seconds > 0 ? std::min(seconds, kMaxDelaySeconds) : fallback);
}

Status applyProjectRetention(const ProjectConfig& project, const ProjectLock& lock) {
  TRY(retention::Apply(project, lock));
  return Ok();
}

class WatchRegistrar final : public platform::WalkVisitor {
 public:
  WatchRegistrar(FolderWatcher& watcher, const Rules& rules) : watcher_(watcher), rules_(rules) {}

  bool EnterDir(const platform::WalkEntry& dir) override {
    if (failure_ || rules_.ShouldExcludeDir(dir.Name()) || rules_.IsSkippedDir(dir.AbsPath())) {
      return false;
    }
    Status added = watcher_.Add(std::string(dir.AbsPath()));
    // Gone, or no longer a folder, since it was listed (a checkout in progress): nothing to
    // watch there, and its parent's watch reports what took its place.
    if (!added && added.error().IsNotExist()) return false;
    if (!added) failure_ = added.error();
    return static_cast<bool>(added);
  }
  // A failed addition ends the walk at the next file it meets.
  Status VisitFile(const platform::WalkEntry&) override {
    if (failure_) return Fail(*failure_);
    return Ok();
  }
  // Gone or replaced before the walk reached it: as above, nothing to watch there.
  Status Vanished(const platform::WalkEntry&, const Error&) override { return Ok(); }
  const std::optional<Error>& failure() const { return failure_; }

 private:
  FolderWatcher& watcher_;
  const Rules& rules_;
  std::optional<Error> failure_;
};

}  // namespace

Status addRecursiveWatchers(FolderWatcher& watcher, const Rules& rules, const std::string& root) {
  TRY_ASSIGN(const platform::FileInfo info, platform::Lstat(root));
  if (!info.IsDir()) return Ok();
  TRY(watcher.Add(root));
  WatchRegistrar registrar(watcher, rules);
  Status walked = platform::WalkTree(root, registrar);
  if (registrar.failure()) return Fail(*registrar.failure());
  return walked;
}

std::unique_ptr<Manager> Manager::New(ProjectConfig project, Logger* logger, Logger* userLogger,
                                      SnapshotCallback onSnapshotComplete, ReadyCallback onReady,
                                      ManagerEnv env) {
  return std::unique_ptr<Manager>(new Manager(std::move(project), logger, userLogger,
                                              std::move(onSnapshotComplete), std::move(onReady),
                                              std::move(env)));
}

Manager::Manager(ProjectConfig project, Logger* logger, Logger* userLogger,
                 SnapshotCallback onSnapshotComplete, ReadyCallback onReady, ManagerEnv env)
    : project(std::move(project)),
      logger(logger),
      userLogger(userLogger),
      onSnapshotComplete(std::move(onSnapshotComplete)),
      onReady(std::move(onReady)),
      env_(std::move(env)),
      rules_(FromConfig(this->project)),
      debounceDelay_(positiveOr(this->project.DebounceSeconds, kDefaultDebounceSeconds)),
      backupDir_(this->project.BackupDir),
      timers_(std::move(env_.timers)) {
  if (!env_.newWatcher) env_.newWatcher = NewSystemFolderWatcher;
  if (!env_.autoSnapshot) {
    // Stopping the watch also stops a snapshot in progress, the startup one included.
    env_.autoSnapshot = [this](const ProjectConfig& cfg, std::string_view reason,
                               const ProjectLock& lock) {
      return AutoSnapshotProject(cfg, reason, lock,
                                 OperationControl{runToken_, env_.observer.progress});
    };
  }
  if (!env_.applyRetention) env_.applyRetention = applyProjectRetention;
  if (!timers_) timers_ = std::make_unique<SystemTimers>();
  debounce_ = std::make_unique<Debouncer>(
      *timers_, debounceDelay_,
      positiveOr(this->project.ScanIntervalSecs, kDefaultScanIntervalSeconds),
      [this](const std::string& reason) {
        runScheduledSnapshot(reason);
        platform::ReleaseFreeMemory();
      });
}

Manager::~Manager() {
  debounce_->Stop();
  timers_.reset();
}

Status Manager::Run(std::stop_token token) {
  runToken_ = token;
  WatchInbox inbox;
  TRY_ASSIGN(std::unique_ptr<FolderWatcher> watcher,
             env_.newWatcher(ChangeHandlers{
                 [&inbox](ChangeEvent event) { inbox.PushEvent(std::move(event)); },
                 [&inbox](Error error) { inbox.PushError(std::move(error)); },
                 [&inbox] { inbox.PushEnded(); }}));
  if (Status added = addRecursiveWatchers(*watcher, rules_, rules_.Root); !added) {
    watcher->Close();
    return added;
  }

  takeStartupSnapshot();
  // A snapshot of a large project frees tens of megabytes that the allocator would keep for
  // the whole watch.
  platform::ReleaseFreeMemory();
  notifyReady();

  const std::unique_ptr<Timer> ticker = timers_->NewTicker(
      positiveOr(project.ScanIntervalSecs, kDefaultScanIntervalSeconds),
      [&inbox] { inbox.PushTick(); });
  while (std::optional<WatchInbox::Item> item = inbox.Next(token)) {
    if (const auto* event = std::get_if<ChangeEvent>(&*item)) {
      handleEvent(*watcher, *event);
    } else if (const auto* error = std::get_if<Error>(&*item)) {
      handleError(*watcher, *error);
    } else if (std::holds_alternative<WatchInbox::Tick>(*item)) {
      debounce_->Tick();
    } else {
      break;  // the notifications ended
    }
  }

  debounce_->Stop();
  ticker->Stop();
  watcher->Close();
  return Ok();
}

void Manager::handleEvent(FolderWatcher& watcher, const ChangeEvent& event) {
  // The backups themselves, say their folder being created by the first snapshot, are no
  // change of the project.
  if (rules_.IsSkippedDir(event.path)) return;
  if (event.flags & platform::kChangeCreate) {
    // A new folder is watched with everything below it, unless the rules exclude it, as they
    // would when watching starts. A folder that cannot be walked completely keeps the
    // watches added so far.
    const auto info = platform::Stat(event.path);
    if (info && info->IsDir() && !rules_.ShouldExcludeDir(path::Base(event.path))) {
      (void)addRecursiveWatchers(watcher, rules_, event.path);
    }
  }
  constexpr unsigned kContentChange = platform::kChangeCreate | platform::kChangeWrite |
                                      platform::kChangeRemove | platform::kChangeRename;
  if (event.flags & kContentChange) scheduleChange();
}

void Manager::handleError(FolderWatcher& watcher, const Error& error) {
  logBackend("watcher error project={}: {}", project.Name, error.Message());
  if (error.Is(platform::ErrEventsLost)) {
    // Any change may have gone unreported, folders created meanwhile among them: register
    // the tree again (watches already present stay as they are) and check the project.
    (void)addRecursiveWatchers(watcher, rules_, rules_.Root);
    scheduleChange();
  }
}

void Manager::scheduleChange() {
  debounce_->scheduleSnapshot("fsnotify");
  if (env_.observer.pending) env_.observer.pending(debounceDelay_);
}

void Manager::notifyReady() {
  if (onReady) onReady();
}

void Manager::notifySnapshotComplete(const SnapshotHead& snapshot) {
  if (onSnapshotComplete) onSnapshotComplete(snapshot);
}

}  // namespace kestrova
