/*
 * Carries one snapshot attempt from its announcement to its log lines, at startup and when the
 * debounce timer fires. Both entry points announce the attempt, let attemptSnapshot work under the
 * project lock, hand the result to the observer and then write the logs. The result has three
 * shapes to keep apart: a written version, an empty optional for a skipped attempt, and an error,
 * which also covers no changes and a stopped run. Attempts may overlap, so the remembered backup
 * folder and the skip flag are used here under seenMu_.
 */
#include <fmt/format.h>

#include <utility>

#include "platform/path.h"
#include "base/progress.h"
#include "base/text.h"
#include "scan/possible_secrets.h"
#include "watch/loss_guard.h"
#include "watch/manager.h"

namespace kestrova {
namespace {

SnapshotHead headOf(const Snapshot& snapshot) {
  return SnapshotHead{snapshot.ID, snapshot.ProjectName, snapshot.CreatedAt, snapshot.Reason,
                      snapshot.Summary};
}

}  // namespace

void Manager::takeStartupSnapshot() {
  beginAttempt();
  const Result<std::optional<Attempted>> snapshot = attemptSnapshot("startup-scan");
  reportAttempt("startup-scan", snapshot);
  if (snapshot) {
    // An empty optional means a skipped attempt, which reportSkipped has logged already.
    if (*snapshot) reportSnapshot((*snapshot)->head, "initial snapshot done", "启动检查");
  } else if (snapshot.error().Is(ErrNoChanges)) {
    logBackend("initial snapshot skipped project={} no changes", project.Name);
    appendUserLog(fmt::format("项目 {} 启动检查完成，没有发现变化。", project.Name));
  } else if (stoppedByRun(snapshot.error())) {
    // The watch is stopping: not a failure the user has to look at.
    logBackend("initial snapshot stopped project={}: {}", project.Name, snapshot.error().Message());
  } else {
    logBackend("initial snapshot failed for {}: {}", project.Name, snapshot.error().Message());
    appendUserLog(fmt::format("项目 {} 启动检查失败：{}", project.Name, snapshot.error().Message()));
  }
}

void Manager::runScheduledSnapshot(const std::string& reason) {
  logBackend("snapshot project={} reason={}", project.Name, reason);
  beginAttempt();
  const Result<std::optional<Attempted>> snapshot = attemptSnapshot(reason);
  reportAttempt(reason, snapshot);
  if (snapshot) {
    if (*snapshot) reportSnapshot((*snapshot)->head, "snapshot done", formatReasonLabel(reason));
  } else if (snapshot.error().Is(ErrNoChanges)) {
    logBackend("snapshot skipped project={} reason={} no changes", project.Name, reason);
    appendUserLog(fmt::format("项目 {} 本次检查没有发现变化。", project.Name));
  } else if (stoppedByRun(snapshot.error())) {
    logBackend("snapshot stopped project={}: {}", project.Name, snapshot.error().Message());
  } else {
    logBackend("snapshot failed project={}: {}", project.Name, snapshot.error().Message());
    appendUserLog(fmt::format("项目 {} 自动备份失败：{}", project.Name, snapshot.error().Message()));
  }
}

// Each call is paired with a later reportAttempt, also when the attempt is skipped or stopped, so
// an observer that shows progress gets an end for every start.
void Manager::beginAttempt() {
  if (env_.observer.progress) env_.observer.progress(Progress{});
}

void Manager::reportAttempt(std::string_view reason,
                            const Result<std::optional<Attempted>>& attempt) {
  const AttemptObserver& observer = env_.observer;
  if (attempt && *attempt && (*attempt)->kept) {
    const LossKept& kept = *(*attempt)->kept;
    logBackend("mass loss project={} lost={} of={} kept={} loss={}", project.Name, kept.Lost,
               kept.FilesBefore, kept.KeptID, kept.LossID);
    if (observer.keptBeforeLoss) observer.keptBeforeLoss(kept);
  }
  if (attempt && *attempt && observer.possibleSecrets) {
    observer.possibleSecrets((*attempt)->possibleSecrets);
  }
  if (!observer.ended) return;
  if (attempt && !*attempt) {
    observer.ended(reason, std::nullopt);  // skipped
  } else if (!attempt && stoppedByRun(attempt.error())) {
    observer.ended(reason, std::nullopt);
  } else if (attempt) {
    observer.ended(reason, Ok());
  } else {
    // ErrNoChanges arrives here too, so the observer tells nothing to store from a real failure by
    // the error it is given.
    observer.ended(reason, Status(std::unexpected(attempt.error())));
  }
}

// The lock lives in `locked` until the return, so pruning is still covered by it while
// reportAttempt runs after its release. An error from autoSnapshot, ErrNoChanges included, returns
// at once: without a new version there is neither a loss check nor pruning.
Result<std::optional<Manager::Attempted>> Manager::attemptSnapshot(std::string_view reason) {
  ProjectConfig seen = project;
  {
    // Held for the copy alone, so that waiting for the project lock does not block another attempt
    // that needs seenMu_.
    const std::lock_guard lock(seenMu_);
    seen.BackupDir = backupDir_;
  }
  TRY_ASSIGN(const std::optional<LockedProject> locked,
             LockCurrentProject(seen, env_.lookup, OperationControl{runToken_}));
  // The watches cover this root and were set up by its rules; another root is another
  // project to a person, and its watch starts with the next run.
  if (!locked || path::Clean(locked->project.Root) != path::Clean(project.Root)) {
    reportSkipped(reason);
    return std::optional<Attempted>();
  }
  // Comes after the root test, so the backup folder of a project with another root is never
  // remembered.
  followBackupDir(locked->project);
  // Holding the lock, snapshot and pruning see the same folder and settings.
  ProjectConfig current = locked->project;
  Attempted attempted;
  {
    // Only the head outlives this block: a large project's entries would be held through
    // pruning for nothing.
    TRY_ASSIGN(const Snapshot written, env_.autoSnapshot(current, reason, locked->lock));
    attempted.head = headOf(written);
    // Needs the file list, as FindMassLoss does, so both run before `written` goes out of scope.
    attempted.possibleSecrets = PossibleSecretsAmong(written.Files);
    // A failure to look is no reason to fail the version already written.
    if (auto loss = FindMassLoss(current.BackupDir, written); !loss) {
      logBackend("mass loss check failed project={}: {}", project.Name, loss.error().Message());
    } else if (*loss) {
      attempted.kept = **loss;
      // Spared by this pruning already; the observer keeps the pin once the lock is released.
      current.PinnedSnapshots.push_back((*loss)->KeptID);
    }
  }
  // The version is already stored, so failed pruning is logged and the attempt still counts as a
  // success.
  if (Status pruned = env_.applyRetention(current, locked->lock); !pruned) {
    logBackend("retention failed project={}: {}", project.Name, pruned.error().Message());
  }
  return std::optional<Attempted>(std::move(attempted));
}

void Manager::followBackupDir(const ProjectConfig& current) {
  std::string before;
  {
    const std::lock_guard lock(seenMu_);
    // Reset before the early return below: an attempt that got this far ends a run of skips even
    // when the folder is unchanged, and the next skip is told to the user again.
    skipReported_ = false;
    if (backupDir_ == current.BackupDir) return;
    before = std::exchange(backupDir_, current.BackupDir);
  }
  logBackend("backup dir moved project={} from={} to={}", project.Name, before, current.BackupDir);
}

void Manager::reportSkipped(std::string_view reason) {
  logBackend("snapshot skipped project={} reason={} project renamed, removed or given another root",
             project.Name, reason);
  {
    const std::lock_guard lock(seenMu_);
    // The exchange gives the flag's old value: three skips in a row write three backend lines, but
    // only the first, which finds false, goes on to the user log.
    if (std::exchange(skipReported_, true)) return;  // once, not at every change
  }
  appendUserLog(fmt::format("项目 {} 已改名、移除或更换了项目目录，本次监控跳过它的自动备份；"
                            "重新开始监控后按新的设置备份。",
                            project.Name));
}

// ErrBusy while no stop is requested stays an ordinary failure and reaches the user log.
bool Manager::stoppedByRun(const Error& error) const {
  // A wait for a lock ends with ErrBusy when the run stops.
  return error.Is(ErrStopped) || (runToken_.stop_requested() && error.Is(ErrBusy));
}

// The callback comes last, after both log lines, and runs even when there is no user log.
void Manager::reportSnapshot(const SnapshotHead& snapshot, std::string_view done,
                             std::string_view label) {
  const SnapshotSummary& summary = snapshot.Summary;
  logBackend("{} project={} id={} files={} added={} changed={} deleted={}", done, project.Name,
             snapshot.ID, summary.FileCount, summary.AddedCount, summary.ChangedCount,
             summary.DeletedCount);
  appendSnapshotUserLog(snapshot, label);
  notifySnapshotComplete(snapshot);
}

void Manager::appendUserLog(std::string_view text) {
  if (!userLogger) return;
  const std::string_view trimmed = TrimSpace(text);
  // Text that is blank after trimming writes no line.
  if (trimmed.empty()) return;
  userLogger->Print(trimmed);
}

void Manager::appendSnapshotUserLog(const SnapshotHead& snapshot, std::string_view label) {
  const SnapshotSummary& summary = snapshot.Summary;
  appendUserLog(fmt::format("项目 {} 已自动备份，触发原因：{}，版本：{}，文件 {} 个，新增 {}，修改 {}，删除 {}。",
                            snapshot.ProjectName, label, snapshot.ID, summary.FileCount,
                            summary.AddedCount, summary.ChangedCount, summary.DeletedCount));
}

// Only the comparison ignores case and outer blanks: " FSNotify " gives 文件变化, while an unknown
// reason such as "Manual" is returned exactly as passed. A reason of blanks alone counts as empty.
std::string formatReasonLabel(std::string_view reason) {
  const std::string key = ToLower(TrimSpace(reason));
  if (key == "startup-scan") return "启动检查";
  if (key == "periodic-scan") return "定时扫描";
  if (key == "fsnotify") return "文件变化";
  if (key.empty()) return "未知原因";
  return std::string(reason);
}

}  // namespace kestrova
