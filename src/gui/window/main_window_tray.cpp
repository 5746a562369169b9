// The main window's tray icon, showing and hiding, the one way out, and error reporting.
#include <QCloseEvent>
#include <QSystemTrayIcon>

#include "gui/window/main_window.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/models/project_row_text.h"
#include "gui/widgets/error_text.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/tray_icon.h"
#include "service/service.h"

namespace kestrova::gui {
bool uiMainWindow::trayAvailable() const {
  if (environment.trayAvailable) return environment.trayAvailable();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void uiMainWindow::initTray() {
  if (tray != nullptr) return;
  if (!trayAvailable()) {
    // Many desktops have no notification area: closing then ends the program and a start in
    // the tray shows the window minimised instead of hiding it where nobody can reach it.
    if (!trayMissingLogged) {
      trayMissingLogged = true;
      AppendLog("系统托盘不可用：关闭窗口将退出程序，托盘模式启动时窗口最小化显示。");
    }
    return;
  }
  tray = new TrayIcon(appIcon, this);
  connect(tray, &TrayIcon::ShowRequested, this, &uiMainWindow::showMainWindow);
  connect(tray, &TrayIcon::BalloonClicked, this, [this] {
    showMainWindow();
    if (!balloonProject.empty()) selectProject(balloonProject);
  });
  connect(tray, &TrayIcon::BackupAllRequested, this, &uiMainWindow::backupAllProjects);
  connect(tray, &TrayIcon::WatchToggleRequested, this, &uiMainWindow::toggleWatch);
  connect(tray, &TrayIcon::ExitRequested, this, &uiMainWindow::requestExit);
  updateTrayState();
}

void uiMainWindow::updateTrayState() {
  if (tray == nullptr) return;
  QString line = watchButtonWatching ? QStringLiteral("监控中") : QStringLiteral("未监控");
  line += lastBackupAt.IsZero()
              ? QStringLiteral(" · 还没有备份")
              : QStringLiteral(" · 最近备份 ") + ageText(lastBackupAt, Timestamp::Now());
  if (failingProjects > 0) line += QStringLiteral(" · %1 个项目备份失败").arg(failingProjects);
  tray->SetState(line);
  tray->SetWarning(failingProjects > 0);
  tray->SetWatching(watchButtonWatching);
}

void uiMainWindow::showHealthNotices(const std::vector<ProjectListItem>& items) {
  for (const HealthNotice& notice : healthNotices.Update(items, Timestamp::Now())) {
    if (notice.What == HealthNotice::Kind::kLossKept) AppendLog(notice.Text.toStdString());
    if (tray == nullptr) continue;
    balloonProject = notice.Project;
    if (notice.What == HealthNotice::Kind::kFailed) {
      tray->ShowError(mainWindowTitle(), notice.Text);
    } else {
      tray->ShowInformation(mainWindowTitle(), notice.Text);
    }
  }
}

void uiMainWindow::backupAllProjects() {
  if (snapshotRunning) {
    AppendLog("正在备份，请等待当前备份完成");
    return;
  }
  snapshotRunning = true;
  using Written = Result<std::vector<Snapshot>>;
  jobs.Run<Written>(
      this,
      [&service = service](const OperationControl& control) {
        return service.Snapshot("", "界面手动快照", control);
      },
      [this](Written written) {
        snapshotRunning = false;
        refreshProjects();
        if (!written) {
          ShowError(written.error());
          return;
        }
        const QString text = QStringLiteral("已备份全部 %1 个项目。").arg(written->size());
        AppendLog(text.toStdString());
        if (tray != nullptr && !isVisible()) tray->ShowInformation(mainWindowTitle(), text);
      });
}

void uiMainWindow::closeEvent(QCloseEvent* event) {
  if (!quitting && settings.MinimizeToTrayOnClose) {
    initTray();  // a notification area may have appeared since the start
    if (tray != nullptr) {
      event->ignore();
      hideToTray(true);
      return;
    }
  }
  event->accept();
  finishShutdownStep();
}

void uiMainWindow::hideToTray(bool showBalloon) {
  if (tray == nullptr) initTray();
  if (tray == nullptr) {
    showMinimized();
    return;
  }
  stopLogTail();
  hide();
  if (showBalloon) {
    tray->ShowInformation(mainWindowTitle(),
                          QStringLiteral("窗口已最小化到托盘，可右键托盘图标打开或退出。"));
  }
}

void uiMainWindow::showMainWindow() {
  if (isMinimized()) {
    showNormal();
  } else if (!isVisible()) {
    show();
  }
  startLogTail();
  raise();
  activateWindow();
}

void uiMainWindow::requestExit() {
  if (quitting) return;
  quitting = true;
  // Runs after the handler that asked for it has returned.
  post([this] { finishShutdownStep(); });
}

void uiMainWindow::finishShutdownStep() {
  stopLogTail();
  watch.Stop();  // the saved state stays: the next start resumes
  delete tray;
  tray = nullptr;
  emit Ended();
}

void uiMainWindow::Shutdown() {
  // The window goes at once; a snapshot being written ends at its next safe point first, so
  // the next start finds nothing half-written.
  hide();
  stopLogTail();
  watch.Stop();
  jobs.CancelAll();
  jobs.WaitAll();
}

void uiMainWindow::ShowError(const Error& error) {
  // Stopping is not failing: said in neutral words, and the header stays as it is.
  if (error.Is(ErrCancelled) || error.Is(ErrStopped)) {
    const QString text = error.Is(ErrCancelled) ? toQString(error.Message())
                                                : QStringLiteral("已取消。");
    AppendLog(text.toStdString());
    if (isVisible()) Prompts::Information(this, mainWindowTitle(), text);
    return;
  }
  appendBackendLog("error: " + error.Message());
  showProblem(errorSentence(error), toQString(error.Message()));
}

void uiMainWindow::showProblem(const QString& text, const QString& detail) {
  AppendLog("错误：" + text.toStdString());
  if (isVisible()) {
    Prompts::Error(this, mainWindowTitle(), text, detail);
  } else if (tray != nullptr) {
    tray->ShowError(mainWindowTitle(), text);
  }
}

}  // namespace kestrova::gui
