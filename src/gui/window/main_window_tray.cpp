// The main window's tray icon, showing and hiding, the one way out, and error reporting.
#include <QCloseEvent>
#include <QSystemTrayIcon>

#include "gui/window/main_window.h"
#include "gui/widgets/palette.h"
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
  connect(tray, &TrayIcon::ExitRequested, this, &uiMainWindow::requestExit);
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
  const QString message = QString::fromStdString(error.Message());
  AppendLog("错误：" + error.Message());
  setStatus(QStringLiteral("发生错误"), colorDanger);
  if (isVisible()) {
    Prompts::Error(this, mainWindowTitle(), message);
  } else if (tray != nullptr) {
    tray->ShowError(mainWindowTitle(), message);
  }
}

}  // namespace kestrova::gui
