#include <fmt/format.h>

#include "base/progress.h"
#include "base/text.h"
#include "watch/manager.h"

namespace kestrova {

void Manager::takeStartupSnapshot() {
  Result<Snapshot> snapshot = env_.autoSnapshot(project, "startup-scan");
  if (snapshot) {
    reportSnapshot(*snapshot, "initial snapshot done", "启动检查");
  } else if (snapshot.error().Is(ErrNoChanges)) {
    logBackend("initial snapshot skipped project={} no changes", project.Name);
    appendUserLog(fmt::format("项目 {} 启动检查完成，没有发现变化。", project.Name));
  } else if (snapshot.error().Is(ErrStopped)) {
    // The watch is stopping: not a failure the user has to look at.
    logBackend("initial snapshot stopped project={}: {}", project.Name, snapshot.error().Message());
  } else {
    logBackend("initial snapshot failed for {}: {}", project.Name, snapshot.error().Message());
    appendUserLog(fmt::format("项目 {} 启动检查失败：{}", project.Name, snapshot.error().Message()));
  }
}

void Manager::runScheduledSnapshot(const std::string& reason) {
  logBackend("snapshot project={} reason={}", project.Name, reason);
  Result<Snapshot> snapshot = env_.autoSnapshot(project, reason);
  if (snapshot) {
    reportSnapshot(*snapshot, "snapshot done", formatReasonLabel(reason));
  } else if (snapshot.error().Is(ErrNoChanges)) {
    logBackend("snapshot skipped project={} reason={} no changes", project.Name, reason);
    appendUserLog(fmt::format("项目 {} 本次检查没有发现变化。", project.Name));
  } else if (snapshot.error().Is(ErrStopped)) {
    logBackend("snapshot stopped project={}: {}", project.Name, snapshot.error().Message());
  } else {
    logBackend("snapshot failed project={}: {}", project.Name, snapshot.error().Message());
    appendUserLog(fmt::format("项目 {} 自动备份失败：{}", project.Name, snapshot.error().Message()));
  }
}

void Manager::reportSnapshot(const Snapshot& snapshot, std::string_view done,
                             std::string_view label) {
  if (Status pruned = env_.applyRetention(project); !pruned) {
    logBackend("retention failed project={}: {}", project.Name, pruned.error().Message());
  }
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
  if (trimmed.empty()) return;
  userLogger->Print(trimmed);
}

void Manager::appendSnapshotUserLog(const Snapshot& snapshot, std::string_view label) {
  const SnapshotSummary& summary = snapshot.Summary;
  appendUserLog(fmt::format("项目 {} 已自动备份，触发原因：{}，版本：{}，文件 {} 个，新增 {}，修改 {}，删除 {}。",
                            snapshot.ProjectName, label, snapshot.ID, summary.FileCount,
                            summary.AddedCount, summary.ChangedCount, summary.DeletedCount));
}

std::string formatReasonLabel(std::string_view reason) {
  const std::string key = ToLower(TrimSpace(reason));
  if (key == "startup-scan") return "启动检查";
  if (key == "periodic-scan") return "定时扫描";
  if (key == "fsnotify") return "文件变化";
  if (key.empty()) return "未知原因";
  return std::string(reason);
}

}  // namespace kestrova
