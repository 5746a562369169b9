// Watch control: the watch task's start, stop, restart after a change and resumption at
// launch, the saved watching state, and the two buttons that follow it.
#include <QPushButton>
#include <algorithm>

#include "gui/window/main_window.h"
#include "gui/widgets/palette.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/tray_icon.h"
#include "gui/watch/watch_task.h"
#include "service/service.h"

namespace kestrova::gui {
bool uiMainWindow::isWatching() const {
  const std::lock_guard lock(mu);
  return watching;
}

void uiMainWindow::toggleWatch() {
  if (isWatching()) {
    userStopWatch();
  } else {
    startWatch(true, true);
  }
}

void uiMainWindow::startWatch(bool saveState, bool notify) {
  auto items = service.ListProjectItems();
  if (!items) {
    if (notify) showError(items.error());
    return;
  }
  const auto refuse = [&](const char* message, const char* status) {
    if (saveState) (void)service.SaveWatchingState(false);
    setStatus(QString::fromUtf8(status), colorWarning);
    if (notify && isVisible()) {
      appendLog(message);
      Prompts::Information(this, mainWindowTitle(), QString::fromUtf8(message));
    }
  };
  if (items->empty()) {
    refuse("当前还没有项目，请先添加项目。", "未配置项目");
    return;
  }
  const bool anyActive = std::any_of(items->begin(), items->end(),
                                     [](const ProjectListItem& item) { return !item.Paused; });
  if (!anyActive) {
    refuse("当前没有可监控的项目，请先恢复至少一个项目。", "没有可监控项目");
    return;
  }
  if (watchRestartHeld) {
    restartAfterHold = true;  // started once the work on backup folders has ended
    return;
  }
  WatchTask* task;
  {
    const std::lock_guard lock(mu);
    if (watching) return;
    watchTasks.push_back(std::make_unique<WatchTask>(
        service, [this](WatchTask& finished, const Status& result) {
          post([this, task = &finished, result] { onWatchFinished(task, result); });
        }));
    task = watchTasks.back().get();
    watchCancel = task;
    watchDone = task;
    watching = true;
    restartPending = false;
  }
  if (saveState) saveWatchingStateLogged(true);
  appendLog("自动监控已启动");
  setWatchButtonState(true);
  setStatus(QStringLiteral("监控运行中"), colorSuccess);
  refreshProjects();
  task->Start();
}

void uiMainWindow::onWatchFinished(WatchTask* task, const Status& result) {
  // A step that arrives after the shutdown joined and dropped its task has nothing to do.
  const auto owned = std::find_if(watchTasks.begin(), watchTasks.end(),
                                  [task](const auto& each) { return each.get() == task; });
  if (owned == watchTasks.end()) return;
  bool restart;
  {
    const std::lock_guard lock(mu);
    restart = restartPending;
    watching = false;
    restartPending = false;
    watchCancel = nullptr;
    if (watchDone == task) watchDone = nullptr;
  }
  const bool cancelled = task->Cancelled();
  // The task has returned from the run; its thread ends right after posting this step.
  watchTasks.erase(owned);

  if (result || cancelled) {
    if (!cancelled) (void)service.SaveWatchingState(false);
    setWatchButtonState(false);
    if (quitting) return;
    refreshProjects();
    loadLogs();
    if (restart && watchRestartHeld) {
      restartAfterHold = true;
    } else if (restart) {
      appendLog("监控配置已更新，正在重启监控");
      startWatch(false, false);
    } else {
      appendLog("监控线程已退出");
      setStatus(QStringLiteral("空闲"), colorAccent);
    }
    return;
  }
  (void)service.SaveWatchingState(false);
  appendLog("监控失败：" + result.error().Message());
  setWatchButtonState(false);
  refreshProjects();
  setStatus(QStringLiteral("监控失败"), colorDanger);
  const QString message = QString::fromStdString(result.error().Message());
  if (isVisible()) {
    Prompts::Error(this, mainWindowTitle(), message);
  } else if (tray != nullptr) {
    tray->ShowError(mainWindowTitle(), message);
  }
}

void uiMainWindow::userStopWatch() {
  WatchTask* cancel;
  {
    const std::lock_guard lock(mu);
    cancel = std::exchange(watchCancel, nullptr);
    watching = false;
    restartPending = false;
  }
  restartAfterHold = false;
  saveWatchingStateLogged(false);
  if (cancel != nullptr) cancel->Cancel();
  appendLog("自动监控已停止");
  setWatchButtonState(false);
  refreshProjects();
  setStatus(QStringLiteral("监控已停止"), colorWarning);
}

void uiMainWindow::requestWatchRestart() {
  WatchTask* cancel = nullptr;
  bool wasWatching;
  {
    const std::lock_guard lock(mu);
    wasWatching = watching;
    if (wasWatching) {
      cancel = std::exchange(watchCancel, nullptr);
      watching = false;
      restartPending = true;
    }
  }
  if (wasWatching) {
    if (cancel != nullptr) cancel->Cancel();
    setWatchButtonState(false);
  }
  refreshProjects();
  if (wasWatching) setStatus(QStringLiteral("正在重载监控配置"), colorWarning);
}

void uiMainWindow::resumeWatchIfNeeded() {
  if (!settings.ResumeWatchingOnLaunch) return;
  auto state = service.LoadAppState();
  if (state && state->Watching) startWatch(false, false);
}

bool uiMainWindow::waitForWatchStop(std::chrono::milliseconds timeout) {
  WatchTask* done;
  {
    const std::lock_guard lock(mu);
    done = watchDone;
  }
  if (done == nullptr) return true;
  if (timeout <= std::chrono::milliseconds::zero()) timeout = std::chrono::seconds(10);
  if (done->WaitDone(timeout)) return true;
  appendLog("等待监控线程退出超时，已继续执行当前操作");
  return false;
}

void uiMainWindow::saveWatchingStateLogged(bool watchingNow) {
  if (Status saved = service.SaveWatchingState(watchingNow); !saved) {
    appendLog("保存监控状态失败：" + saved.error().Message());
  }
}

void uiMainWindow::setWatchButtonState(bool watchingNow) {
  if (watchBtn == nullptr) return;
  watchBtn->setText(watchingNow ? QStringLiteral("⏹ 停止监控") : QStringLiteral("▶ 启动监控"));
}

void uiMainWindow::updatePauseButton() {
  if (pauseBtn == nullptr) return;
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    pauseBtn->setText(QStringLiteral("⏯ 暂停/恢复"));
  } else {
    pauseBtn->setText(row->Paused ? QStringLiteral("▶ 恢复项目") : QStringLiteral("⏸ 暂停项目"));
  }
}

}  // namespace kestrova::gui
