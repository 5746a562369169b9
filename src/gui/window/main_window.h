#pragma once
// The main window: toolbar, project table, the two log panes and the footer, with the tray
// icon. It owns the jobs that run every service call off the UI thread, the watch controller
// and the log follower; dialogs get a `DialogContext` and report through `WindowNotices`.
// Every widget is touched on the UI thread only; other threads post to it.

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/dialogs/project_form_dialog.h"
#include "gui/jobs/jobs.h"
#include "gui/jobs/log_follower.h"
#include "gui/models/health_notices.h"
#include "gui/models/project_table_model.h"
#include "gui/watch/watch_controller.h"
#include "service/service_types.h"
#include "service/update_check.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class AboutDialog;
class ActivationServer;
class TrayIcon;

// What the window asks of the desktop, replaceable in tests.
struct DesktopEnvironment {
  std::function<bool()> trayAvailable;  // empty: ask the desktop (QSystemTrayIcon)
  bool listenForActivation = true;      // take second-start requests on the local socket
  bool checkForUpdatesAtStart = true;   // ask the update server shortly after the start
  // How often the shown log panes look for new lines.
  std::chrono::milliseconds logPollInterval = LogFollower::kPollInterval;
  // Hands over to the updater; empty: the service's hand-over.
  std::function<Status(const UpdateCheckInfo&)> startUpdate;
};

class uiMainWindow : public QMainWindow, public WindowNotices {
  Q_OBJECT

 public:
  uiMainWindow(Service& service, bool startHidden, DesktopEnvironment environment = {});
  ~uiMainWindow() override;

  // The start-up sequence up to the message loop: settings, window, tray, projects, logs,
  // resumed watching. An error means no window was shown.
  Status Start();
  // After the message loop: waits for the watch task to leave its current attempt.
  void Shutdown();

  // What dialogs report (WindowNotices). An error shows in its own box (in Chinese, the
  // English detail behind it and in the backend log); a cancelled operation in neutral words.
  void ShowError(const Error& error) override;
  void AppendLog(std::string_view text) override;
  void ProjectsChanged() override { refreshProjects(); }
  void SettingsSaved(const SettingsView& view) override { settings = view; }

  void appendBackendLog(std::string_view text);
  // Reads the project list off the UI thread and shows it (ProjectsShown), once more when
  // asked again meanwhile; then runs `then` (which may set the status line the list set).
  void refreshProjects(std::function<void()> then = {});
  // Restarts a running watch with the configuration of now.
  void requestWatchRestart();
  bool isWatching() const { return watch.Watching(); }
  void requestExit();
  void showMainWindow();
  void hideToTray(bool showBalloon);
  TrayIcon* Tray() const { return tray; }
  WatchController& Watch() { return watch; }
  // What the window's dialogs are given.
  DialogContext Context() { return DialogContext{service, jobs, watch, *this}; }

  // Dialogs (main_window_dialogs.cpp).
  void showSettingsDialog();
  void showSnapshotsDialog();
  void showFileHistoryDialog();
  const SettingsView& Settings() const { return settings; }

  // Runs `fn` on the UI thread after what is already queued; callable from any thread.
  void post(std::function<void()> fn);

 signals:
  // The application's message loop is to end.
  void Ended();
  // The status text changed (also shown in the toolbar).
  void StatusChanged(const QString& text);
  // The project table shows the list as just read.
  void ProjectsShown();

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
  // A problem the window found itself, in its box (or a balloon when hidden) and the user log.
  void showProblem(const QString& text, const QString& detail = {});
  void setStatus(const QString& text, const QColor& colour);
  void onProjectSelectionChanged();
  void showProjects(const Result<std::vector<ProjectListItem>>& items);
  void updateProjectCount(int count);
  const projectRow* selectedRow() const;

  // Project list actions, drag-in and the project form (main_window_projects.cpp).
  void buildProjectActions(QHBoxLayout& row);
  Status initProjectMenu();
  void onProjectTableDropFiles(const QStringList& paths, int nonLocalCount);
  void reportDroppedFolders(const std::vector<DroppedFolder>& outcomes, int nonLocalCount);
  void snapshotSelectedProject();
  void toggleProjectPause();
  void deleteSelectedProject();
  void openProjectRoot();
  void openBackupRoot();
  void openLogsDir();
  void openFolder(const std::string& path);
  void showAddProjectDialog();
  void editSelectedProject();
  void editProject(const ProjectConfig& project);
  bool showProjectFormDialog(const QString& title, const QString& submitText,
                             projectFormData data, ProjectFormDialog::Submit onSubmit);
  bool confirmBackupRemoval(const projectRow& row);
  // Asks first when `root` is another project's folder (but `except`'s), or inside or around
  // one, saying what it costs; true when there is none or the person agreed.
  bool confirmOverlaps(const std::string& root, const std::string& except);
  // Runs `work` off the UI thread behind a progress dialog with the watch held, waited for
  // first on the worker, so nothing writes into a backup folder the work moves or removes;
  // the watch starts again afterwards.
  Status runWithWatchHeld(const QString& title, const OperationDialog::Work& work);

  // Leaving the possible secrets of the selected project out of its backups, once the person
  // agreed (main_window_secrets.cpp).
  void excludePossibleSecrets();

  // Verifying a project's backups and converting their format (main_window_formats.cpp).
  void verifySelectedProject();
  void migrateSelectedProject();

  // Tray, visibility and exit (main_window_tray.cpp).
  void initTray();
  // The tray's state line, icon form and watch item as the project list and watch say.
  void updateTrayState();
  // Balloons for projects whose backups began to fail or recovered, and versions kept.
  void showHealthNotices(const std::vector<ProjectListItem>& items);
  // Selects the project `name` in the table (remembered when it is not shown yet).
  void selectProject(const std::string& name);
  // Backs up every project off the UI thread, without a dialog (asked from the tray).
  void backupAllProjects();
  bool trayAvailable() const;
  void finishShutdownStep();

  // Watch control (main_window_watch.cpp).
  void connectWatch();
  void toggleWatch();
  void startWatch(bool saveState, bool notify);
  void userStopWatch();
  void resumeWatchIfNeeded();
  void onWatchStarted();
  void onWatchRefused(WatchRefusal why);
  void onWatchEnded(const WatchEnd& end);
  void setWatchButtonState(bool watchingNow);
  void updatePauseButton();
  void saveWatchingStateLogged(bool watchingNow, bool logFailure = true);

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
  void finishUpdateCheck(bool requested);
  void refreshUpdateLinkText();
  void handleUpdateCheckResult(bool requested,
                               const Result<std::optional<UpdateCheckInfo>>& result);
  // Hands over to the updater off the UI thread and ends the window once it has started; a
  // failure is shown, after `failureContext` when given.
  void startUpdateProcess(const UpdateCheckInfo& info, std::string_view failureContext);

  Service& service;
  // First, so that it goes last: waiting for every job, it outlives what they use.
  Jobs jobs;
  WatchController watch{service, jobs};
  JobLane stateSaves{jobs};  // the saved watching state, written in the order asked
  DesktopEnvironment environment;
  SettingsView settings;
  QIcon appIcon;

  QTableView* projectTable = nullptr;
  projectTableModel* projectModel = nullptr;
  QTabWidget* logTabs = nullptr;
  QPlainTextEdit* userLogView = nullptr;
  QPlainTextEdit* backendLogView = nullptr;
  std::string userLogText;  // the panes' texts, newest line first, lines joined by CR LF
  // Lines the window wrote to the user log and shows already, until the follower reads them.
  std::vector<std::string> ownUserLines;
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
  HealthNotices healthNotices;
  std::string balloonProject;  // the project the last balloon was about
  int failingProjects = 0;     // projects whose backups fail, as last read
  Timestamp lastBackupAt;      // the newest success or version of any project, as last read
  QTimer* clock = nullptr;     // refreshes the texts of age and waiting
  std::unique_ptr<ActivationServer> activation;
  LogFollower* logFollower = nullptr;  // a child of the window

  std::string selectedName;
  bool startHidden = false;
  bool quitting = false;
  bool updateChecking = false;  // one update check at a time
  bool watchButtonWatching = false;  // the watch button says "⏹ 停止监控"
  bool refreshing = false;      // a project list is being read
  bool refreshAgain = false;    // and another was asked for meanwhile
  std::vector<std::function<void()>> afterRefresh;
  // How the start under way was asked for: saving the watching state, telling the user
  // why nothing was started.
  struct StartRequest {
    bool saveState = false;
    bool notify = false;
  } startRequest;
};

}  // namespace kestrova::gui
