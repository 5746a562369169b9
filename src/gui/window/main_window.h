#pragma once
// The main window: toolbar, project table, the two log panes and the footer, with the tray
// icon, the watch task and the log-follow thread it drives. Every widget is touched on the UI
// thread only; other threads post to it.

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gui/jobs/log_follower.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/dialogs/project_form_dialog.h"
#include "gui/models/project_table_model.h"
#include "gui/jobs/update_check_threads.h"
#include "service/service_types.h"
#include "service/update_check.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class AboutDialog;
class ActivationServer;
class TrayIcon;
class WatchTask;

// What the window asks of the desktop, replaceable in tests.
struct DesktopEnvironment {
  std::function<bool()> trayAvailable;  // empty: ask the desktop (QSystemTrayIcon)
  bool listenForActivation = true;      // take second-start requests on the local socket
  bool checkForUpdatesAtStart = true;   // ask the update server shortly after the start
  // Hands over to the updater; empty: the service's hand-over.
  std::function<Status(const UpdateCheckInfo&)> startUpdate;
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

  // Project list actions, drag-in and the project form (main_window_projects.cpp).
  void buildProjectActions(QHBoxLayout& row);
  Status initProjectMenu();
  void onProjectTableDropFiles(const QStringList& paths, int nonLocalCount);
  void snapshotSelectedProject();
  void toggleProjectPause();
  void deleteSelectedProject();
  void openProjectRoot();
  void openBackupRoot();
  void openLogsDir();
  void openFolder(const std::string& path);
  void showAddProjectDialog();
  void editSelectedProject();
  bool showProjectFormDialog(const QString& title, const QString& submitText,
                             projectFormData data, ProjectFormDialog::Submit onSubmit);
  bool confirmBackupRemoval(const projectRow& row);
  // Runs `work` off the UI thread behind a progress dialog, with the watch stopped and
  // waited for first when it runs, so nothing writes into a backup folder the work moves or
  // removes; the watch starts again afterwards.
  Status runWithWatchStopped(const QString& title, const OperationDialog::Work& work);
  void releaseWatchHold();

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

  // Footer links and the About dialog (main_window_footer.cpp).
  Status initFooterLinks();
  void openMoreTools();
  void showAboutDialog();

  // Update checks and the hand-over to the updater (main_window_update.cpp).
  void checkForUpdates();
  void scheduleStartupUpdateCheck();
  void runUpdateCheck(bool requested);
  bool beginUpdateCheck(bool requested);
  void finishUpdateCheckBackground();
  void finishUpdateCheckUI(bool requested);
  void refreshUpdateLinkText();
  void handleUpdateCheckResult(bool requested,
                               const Result<std::optional<UpdateCheckInfo>>& result);
  Status startUpdateProcess(const UpdateCheckInfo& info);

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
  std::vector<QPointer<QLabel>> footerLinks;  // about, check-update, more tools
  QPointer<AboutDialog> aboutDialog;
  bool aboutOpening = false;
  bool updateAvailable = false;  // an optional update was found
  QPushButton* watchBtn = nullptr;
  QPushButton* pauseBtn = nullptr;
  QPushButton* snapshotsBtn = nullptr;
  QMenu* projectMenu = nullptr;
  bool snapshotRunning = false;  // a manual snapshot is being written
  TrayIcon* tray = nullptr;
  bool trayMissingLogged = false;
  std::unique_ptr<ActivationServer> activation;
  std::unique_ptr<LogFollower> logFollower;

  std::string selectedName;
  bool startHidden = false;
  bool quitting = false;

  // Watch state and the update check's guard; `mu` guards these five.
  mutable std::mutex mu;
  bool updateChecking = false;
  bool watching = false;
  bool restartPending = false;
  WatchTask* watchCancel = nullptr;  // the task to cancel, if any
  WatchTask* watchDone = nullptr;    // the task whose end is awaited, if any
  // While work on backup folders runs, a restart or start of the watch waits for its end
  // (UI thread only).
  bool watchRestartHeld = false;
  bool restartAfterHold = false;
  // Every task not yet joined (UI thread only).
  std::vector<std::unique_ptr<WatchTask>> watchTasks;
  // Last, so that it goes first: its threads use the members above.
  UpdateCheckThreads updateThreads;
};

}  // namespace kestrova::gui
