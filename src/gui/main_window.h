#pragma once
// The main window: toolbar, project table, the two log panes and the footer, with the tray
// icon, the watch task and the log-follow thread it drives. Every widget is touched on the UI
// thread only; other threads post to it.

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gui/log_follower.h"
#include "gui/project_table_model.h"
#include "service/service_types.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class ActivationServer;
class TrayIcon;
class WatchTask;

// What the window asks of the desktop, replaceable in tests.
struct DesktopEnvironment {
  std::function<bool()> trayAvailable;  // empty: ask the desktop (QSystemTrayIcon)
  bool listenForActivation = true;      // take second-start requests on the local socket
};

class uiMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  uiMainWindow(Service& service, bool startHidden, DesktopEnvironment environment = {});
  ~uiMainWindow() override;

  // The start-up sequence up to the message loop: settings, window, tray, projects, logs,
  // resumed watching. An error means no window was shown.
  Status Start();
  // After the message loop: waits for the watch task to leave its current attempt.
  void Shutdown();

  // Operations shared with the dialogs.
  void showError(const Error& error);
  void appendLog(std::string_view text);
  void appendBackendLog(std::string_view text);
  void refreshProjects();
  void requestWatchRestart();
  bool isWatching() const;
  bool waitForWatchStop(std::chrono::milliseconds timeout);
  void requestExit();
  void showMainWindow();
  void hideToTray(bool showBalloon);
  TrayIcon* Tray() const { return tray; }

  // Dialogs (main_window_dialogs.cpp).
  void showSettingsDialog();
  void showSnapshotsDialog();
  void showCleanupDialog(const std::string& projectName);
  const SettingsView& Settings() const { return settings; }
  void setSettings(const SettingsView& view) { settings = view; }
  // Stops a running watch and waits for it, so that backup folders can move; the stopped task
  // (nullptr when nothing was watched) goes to resumeHeldWatch afterwards.
  WatchTask* holdWatchForMove();
  void resumeHeldWatch(WatchTask* stopped);

  // Runs `fn` on the UI thread after what is already queued; callable from any thread.
  void post(std::function<void()> fn);

 signals:
  // The application's message loop is to end.
  void Ended();
  // The status text changed (also shown in the toolbar).
  void StatusChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Layout (main_window.cpp).
  void buildWindow();
  QWidget* buildToolbar();
  QWidget* buildProjectsPanel();
  QWidget* buildLogPanel();
  QWidget* buildFooter();
  void registerListeners();
  void setStatus(const QString& text, const QColor& colour);
  void onProjectSelectionChanged();
  void updateProjectCount(int count);
  const projectRow* selectedRow() const;

  // Tray, visibility and exit (main_window_tray.cpp).
  void initTray();
  bool trayAvailable() const;
  void stopWatchForShutdown();
  void finishShutdownStep();

  // Watch control (main_window_watch.cpp).
  void toggleWatch();
  void startWatch(bool saveState, bool notify);
  void userStopWatch();
  void resumeWatchIfNeeded();
  void onWatchFinished(WatchTask* task, const Status& result);
  void setWatchButtonState(bool watchingNow);
  void updatePauseButton();
  void saveWatchingStateLogged(bool watchingNow);

  // Log panes (main_window_logs.cpp).
  void loadLogs();
  void startLogTail();
  void stopLogTail();
  void reloadLogsIfChanged();
  void clearCurrentLog();
  void showLogText(LogPane pane, std::string text);
  void connectLogFollower();

  Service& service;
  DesktopEnvironment environment;
  SettingsView settings;
  QIcon appIcon;

  QTableView* projectTable = nullptr;
  projectTableModel* projectModel = nullptr;
  QTabWidget* logTabs = nullptr;
  QPlainTextEdit* userLogView = nullptr;
  QPlainTextEdit* backendLogView = nullptr;
  std::string userLogText;  // the panes' texts, newest line first, lines joined by CR LF
  std::string backendLogText;
  QLabel* projectCountLabel = nullptr;
  QLabel* statusLabel = nullptr;
  QWidget* footerBar = nullptr;
  QWidget* footerLinksHost = nullptr;
  QPushButton* watchBtn = nullptr;
  QPushButton* pauseBtn = nullptr;
  TrayIcon* tray = nullptr;
  bool trayMissingLogged = false;
  std::unique_ptr<ActivationServer> activation;
  std::unique_ptr<LogFollower> logFollower;

  std::string selectedName;
  bool startHidden = false;
  bool quitting = false;

  // Watch state; `mu` guards these four.
  mutable std::mutex mu;
  bool watching = false;
  bool restartPending = false;
  WatchTask* watchCancel = nullptr;  // the task to cancel, if any
  WatchTask* watchDone = nullptr;    // the task whose end is awaited, if any
  // Every task not yet joined (UI thread only).
  std::vector<std::unique_ptr<WatchTask>> watchTasks;
};

}  // namespace kestrova::gui
