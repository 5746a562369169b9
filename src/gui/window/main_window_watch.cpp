// Watch control: starting and stopping through the watch controller, restarts after a change,
// resumption at launch, the saved watching state, and the two buttons that follow it.
#include <QPushButton>

#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/main_window.h"
#include "gui/window/tray_icon.h"
#include "service/service.h"

namespace kestrova::gui {

// Call this once: a second call would connect the handlers again and run them twice for each
// signal. Passing `this` as context ties the lambda's connection to the window's lifetime.
void uiMainWindow::connectWatch() {
  connect(&watch, &WatchController::Started, this, &uiMainWindow::onWatchStarted);
  connect(&watch, &WatchController::Refused, this, &uiMainWindow::onWatchRefused);
  // Only a run that is to resume shows the reload text; after a plain stop the status comes from
  // whoever asked for it or from onWatchEnded.
  connect(&watch, &WatchController::Stopping, this, [this](bool resuming) {
    setWatchButtonState(false);
    if (resuming) setStatus(QStringLiteral("正在重载监控配置"), colorWarning);
  });
  connect(&watch, &WatchController::Ended, this, &uiMainWindow::onWatchEnded);
}

void uiMainWindow::toggleWatch() {
  // The button's word counts: a run still checking for projects has not started yet.
  if (watchButtonWatching) {
    userStopWatch();
  } else {
    // A press by hand saves the watching state and allows a refusal prompt; the resumption at
    // launch passes false for both.
    startWatch(true, true);
  }
}

// Merges the wishes into startRequest, which onWatchStarted or onWatchRefused takes later. If a
// launch start (false, false) is pending when the button asks for (true, true), the one answer
// saves the state and may prompt. The merge comes before Start(), so the wishes are in place
// whenever the answer arrives.
void uiMainWindow::startWatch(bool saveState, bool notify) {
  // A start already on its way takes the wishes of this one too.
  startRequest.saveState = startRequest.saveState || saveState;
  startRequest.notify = startRequest.notify || notify;
  watch.Start();  // checks for projects to watch on its worker first
}

void uiMainWindow::onWatchStarted() {
  // Taking and clearing the request in one step keeps its wishes from leaking into a later start.
  const StartRequest request = std::exchange(startRequest, {});
  if (request.saveState) saveWatchingStateLogged(true);
  AppendLog("自动监控已启动");
  setWatchButtonState(true);
  setStatus(QStringLiteral("监控运行中"), colorSuccess);
  refreshProjects();
}

void uiMainWindow::onWatchRefused(WatchRefusal why) {
  const StartRequest request = std::exchange(startRequest, {});
  const bool none = why == WatchRefusal::kNoProjects;
  const QString message = none ? QStringLiteral("当前还没有项目，请先添加项目。")
                               : QStringLiteral("当前没有可监控的项目，请先恢复至少一个项目。");
  // A refused start that asked for saving records "not watching"; a failure of that save stays out
  // of the log.
  if (request.saveState) saveWatchingStateLogged(false, false);
  setWatchButtonState(false);
  setStatus(none ? QStringLiteral("未配置项目") : QStringLiteral("没有可监控项目"), colorWarning);
  // With the window hidden, a refusal changes just the button and the status, and no prompt
  // appears.
  if (request.notify && isVisible()) {
    AppendLog(message.toStdString());
    Prompts::Information(this, mainWindowTitle(), message);
  }
}

// Sorts the end of a run into two paths: a stop on request or an end without error is routine,
// even if a stopped run carries an error; an error without a stop is a failure and is shown to the
// user.
void uiMainWindow::onWatchEnded(const WatchEnd& end) {
  const Status& result = end.result;
  startRequest = {};
  setWatchButtonState(false);
  if (result || end.stopped) {
    // A stopped run leaves the saved state alone: userStopWatch writes false itself, and a stop
    // for a restart must not cancel resumption at the next launch.
    if (!end.stopped) saveWatchingStateLogged(false, false);
    // The state save above still goes out while quitting; the log and project views are no longer
    // refreshed.
    if (quitting) return;
    loadLogs();
    if (end.resuming) {
      AppendLog("监控配置已更新，正在重启监控");
      refreshProjects();
    } else {
      AppendLog("监控线程已退出");
      refreshProjects([this] { setStatus(QStringLiteral("空闲"), colorAccent); });
    }
    return;
  }
  // Saved as not watching, so resumeWatchIfNeeded does not start the failed watch again at the
  // next launch.
  saveWatchingStateLogged(false, false);
  appendBackendLog("watch failed: " + result.error().Message());
  refreshProjects([this] { setStatus(QStringLiteral("监控失败"), colorDanger); });
  showProblem(QStringLiteral("监控失败：没有项目能够开始监控。") + errorSentence(result.error()),
              toQString(result.error().Message()));
}

void uiMainWindow::userStopWatch() {
  watch.Stop();
  saveWatchingStateLogged(false);
  AppendLog("自动监控已停止");
  setWatchButtonState(false);  // also when the run was still checking for projects
  refreshProjects([this] { setStatus(QStringLiteral("监控已停止"), colorWarning); });
}

void uiMainWindow::requestWatchRestart() {
  watch.Restart();
  refreshProjects([this] {
    // Checked when the refresh calls back, not when the restart is requested, so the reload text
    // is not set once isWatching() holds again.
    if (watch.RunUnderWay() && !isWatching()) {
      setStatus(QStringLiteral("正在重载监控配置"), colorWarning);
    }
  });
}

void uiMainWindow::resumeWatchIfNeeded() {
  if (!settings.ResumeWatchingOnLaunch) return;
  // The job captures the service and not the window; the window is used in the result callback. A
  // state that cannot be loaded starts nothing.
  jobs.Run<Result<AppState>>(
      this, [&service = service](const OperationControl&) { return service.LoadAppState(); },
      [this](Result<AppState> state) {
        if (state && state->Watching) startWatch(false, false);
      });
}

void uiMainWindow::saveWatchingStateLogged(bool watchingNow, bool logFailure) {
  stateSaves.Run<Status>(
      this,
      [&service = service, watchingNow](const OperationControl&) {
        return service.SaveWatchingState(watchingNow);
      },
      [this, logFailure](Status saved) {
        if (!saved && logFailure) AppendLog("保存监控状态失败：" + saved.error().Message());
      });
}

void uiMainWindow::setWatchButtonState(bool watchingNow) {
  // Set before the null check, so toggleWatch decides correctly even while there is no button to
  // relabel.
  watchButtonWatching = watchingNow;
  updateTrayState();
  if (watchBtn == nullptr) return;
  watchBtn->setText(watchingNow ? QStringLiteral("⏹ 停止监控") : QStringLiteral("▶ 启动监控"));
}

// With a row selected the label names what a press would do, so a paused project offers resuming;
// without one it names both actions.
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
