/*
 * Builds the main window, starts it up and keeps the project table in step with the service. Start
 * registers the service listeners, builds the panels and only then runs the steps that touch their
 * widgets, so its order matters. Every read of the project list goes through refreshProjects,
 * which runs the service call as a job and hands the outcome to showProjects; that fills the
 * model, restores the selection and updates status line and tray. Listener calls join the same
 * path through post. selectedName carries the selection across reads, and setStatus relies on the
 * failure count the last successful read left.
 */
#include "gui/window/main_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "gui/shell/activation_server.h"
#include "gui/shell/app_icon.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"
#include "gui/window/tray_icon.h"
#include "gui/window/window_bounds.h"
#include "service/product.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

constexpr int kTableMinimumHeight = 120;
constexpr int kLogTabsMinimumHeight = 120;

// Without a screen, zeros are passed on; with a screen whose available area is empty, its full
// size is passed instead of a work area.
WindowBounds boundsOnPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return initialMainWindowBounds(std::nullopt, 0, 0);
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) {
    return initialMainWindowBounds(std::nullopt, screen->size().width(),
                                   screen->size().height());
  }
  // Right and bottom are computed as left plus width and top plus height because QRect::right() is
  // one less: an area at 0 with width 1920 gives 1920 here, where right() gives 1919.
  return initialMainWindowBounds(
      WorkArea{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
      0, 0);
}

}  // namespace

uiMainWindow::uiMainWindow(Service& service, bool startHidden, DesktopEnvironment environment)
    : service(service), environment(std::move(environment)), startHidden(startHidden) {}

// Both listeners capture this, and the service is only referenced, so it can outlive the window;
// they are cleared after Shutdown so that no later notice calls into a destroyed window.
uiMainWindow::~uiMainWindow() {
  Shutdown();
  service.SetSnapshotListener(nullptr);
  service.SetRuntimeListener(nullptr);
}

// The window is the context object of the queued call, so Qt drops a call still pending when the
// window is destroyed.
void uiMainWindow::post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// Each step that can return an error comes before show(), which is how a failure leaves no window
// on screen. A failure to listen for activation is only logged.
Status uiMainWindow::Start() {
  TRY_ASSIGN(settings, service.LoadSettings());
  TRY_ASSIGN(appIcon, LoadAppIcon());
  QGuiApplication::setWindowIcon(appIcon);  // every dialog carries it too
  registerListeners();
  connectWatch();
  buildWindow();
  TRY(initProjectMenu());
  TRY(initFooterLinks());
  initTray();
  if (environment.listenForActivation) {
    activation = std::make_unique<ActivationServer>();
    connect(activation.get(), &ActivationServer::ActivationRequested, this,
            &uiMainWindow::showMainWindow);
    if (Status listening = activation->Listen(); !listening) {
      // A second start then finds no window to show; this one works on.
      appendBackendLog("activation socket unavailable: " + listening.error().Message());
    }
  }
  logTabs->setCurrentIndex(0);
  // The selection model exists only once buildProjectsPanel has set the table's model. Setting
  // another model later would bring a new selection model and lose this connection.
  connect(projectTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &uiMainWindow::onProjectSelectionChanged);
  setWatchButtonState(false);
  updatePauseButton();
  refreshProjects();
  loadLogs();
  if (!startHidden) {
    show();
    startLogTail();
  }
  resumeWatchIfNeeded();
  if (startHidden) hideToTray(false);
  if (environment.checkForUpdatesAtStart) scheduleStartupUpdateCheck();
  return Ok();
}

void uiMainWindow::registerListeners() {
  // Called on the watch tasks: only post to the UI thread.
  service.SetSnapshotListener([this](const SnapshotNotice&) {
    // The notice's content is not used: the whole list is read again. Notices arriving during a
    // read collapse into one further read, see refreshProjects. The log panes are reloaded only
    // while the window is visible.
    post([this] {
      refreshProjects();
      if (isVisible()) reloadLogsIfChanged();
    });
  });
  service.SetRuntimeListener([this] { post([this] { refreshProjects(); }); });
}

void uiMainWindow::buildWindow() {
  setWindowTitle(mainWindowTitle());
  setWindowIcon(appIcon);
  setObjectName(QStringLiteral("mainWindow"));
  // The selector names this window's object name, set just above, so the background does not
  // spread to the child widgets.
  setStyleSheet(QStringLiteral("#mainWindow { background: %1; }").arg(colorWindow.name()));
  setMinimumSize(780, 560);
  const WindowBounds bounds = boundsOnPrimaryScreen();
  resize(bounds.width, bounds.height);
  move(bounds.x, bounds.y);

  auto* central = new QWidget;
  auto* box = new QVBoxLayout(central);
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(10);
  box->addWidget(buildToolbar());
  // The stretch factors 4 and 3 share out the height left to the two panes: of 700 pixels the
  // table's panel gets 400 and the logs 300, as far as their minimum heights allow. Toolbar and
  // footer have no stretch.
  box->addWidget(buildProjectsPanel(), 4);
  box->addWidget(buildLogPanel(), 3);
  box->addWidget(buildFooter());
  setCentralWidget(central);
}

QWidget* uiMainWindow::buildToolbar() {
  QWidget* toolbar = makePanel("toolbar");
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(16);
  // Adding projects and the settings open dialogs of their own.
  auto* addBtn = new QPushButton(QStringLiteral("➕ 添加项目"));
  connect(addBtn, &QPushButton::clicked, this, &uiMainWindow::showAddProjectDialog);
  row->addWidget(addBtn);
  watchBtn = new QPushButton(QStringLiteral("▶ 启动监控"));
  connect(watchBtn, &QPushButton::clicked, this, &uiMainWindow::toggleWatch);
  row->addWidget(watchBtn);
  statusLabel = makeLabel(QString(), colorAccent, 9, true);
  row->addWidget(statusLabel);
  row->addStretch(1);
  auto* settingsBtn = new QPushButton(QStringLiteral("⚙ 设置"));
  connect(settingsBtn, &QPushButton::clicked, this, &uiMainWindow::showSettingsDialog);
  row->addWidget(settingsBtn);
  auto* exitBtn = new QPushButton(QStringLiteral("× 退出"));
  connect(exitBtn, &QPushButton::clicked, this, &uiMainWindow::requestExit);
  row->addWidget(exitBtn);
  return toolbar;
}

QWidget* uiMainWindow::buildProjectsPanel() {
  QWidget* panel = makePanel("projectsPanel");
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(8);

  QHBoxLayout* header = rowWithoutMargins(10);
  header->addWidget(makeLabel(QStringLiteral("项目列表"), colorInk, 11, true));
  projectCountLabel = makeLabel(QStringLiteral("0 个项目"), colorMuted, 9);
  header->addWidget(projectCountLabel);
  header->addStretch(1);
  header->addWidget(makeLabel(QStringLiteral("可直接拖入文件夹快速添加"), colorMuted, 9));
  auto* refreshBtn = new QPushButton(QStringLiteral("🔄 刷新"));
  // A lambda is needed because clicked carries a bool, which cannot become the std::function
  // parameter, and a default argument does not apply through a member pointer.
  connect(refreshBtn, &QPushButton::clicked, this, [this] { refreshProjects(); });
  header->addWidget(refreshBtn);
  box->addLayout(header);

  // The window is the model's parent because a view does not take ownership of the model set on
  // it.
  projectModel = new projectTableModel(this);
  projectTable = new QTableView;
  projectTable->setModel(projectModel);
  // 250 and 180 for the two panes, with the controls' heights of the CJK fonts, would not fit
  // the 660-high window: the panes would overlap the buttons below them.
  projectTable->setMinimumHeight(kTableMinimumHeight);
  projectTable->setAlternatingRowColors(true);
  projectTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  projectTable->setSelectionMode(QAbstractItemView::SingleSelection);
  projectTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  projectTable->verticalHeader()->hide();
  projectTable->horizontalHeader()->setStretchLastSection(true);
  projectTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The last column takes the remaining width instead of its own.
  for (int column = 0; column + 1 < projectTableModel::kColumnCount; ++column) {
    projectTable->setColumnWidth(column, projectTableModel::kColumnWidths[column]);
  }
  // The activated index is dropped; showSnapshotsDialog works from the table's current row.
  connect(projectTable, &QTableView::activated, this, &uiMainWindow::showSnapshotsDialog);
  // Ages and the debounce's countdown move on without a new read of the list.
  clock = new QTimer(this);
  clock->setInterval(1000);
  connect(clock, &QTimer::timeout, this, [this] {
    projectModel->SetNow(Timestamp::Now());
    updateTrayState();
  });
  clock->start();
  box->addWidget(projectTable, 1);

  QHBoxLayout* actions = rowWithoutMargins(8);
  buildProjectActions(*actions);
  actions->addStretch(1);
  box->addLayout(actions);
  return panel;
}

QWidget* uiMainWindow::buildLogPanel() {
  QWidget* panel = makePanel("logPanel");
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(8);

  QHBoxLayout* header = rowWithoutMargins(8);
  header->addWidget(makeLabel(QStringLiteral("运行日志"), colorInk, 11, true));
  header->addStretch(1);
  auto* clearBtn = new QPushButton(QStringLiteral("🧹 清空日志"));
  connect(clearBtn, &QPushButton::clicked, this, &uiMainWindow::clearCurrentLog);
  header->addWidget(clearBtn);
  box->addLayout(header);

  logTabs = new QTabWidget;
  logTabs->setMinimumHeight(kLogTabsMinimumHeight);
  // The view is taken by reference to the pointer, so each call fills in the member itself. The
  // order of the calls fixes the tab order: the user log becomes index 0, which Start selects.
  const auto makePage = [this](QPlainTextEdit*& view, const QString& title) {
    auto* page = new QWidget;
    auto* pageBox = new QVBoxLayout(page);
    pageBox->setContentsMargins(0, 0, 0, 0);
    view = new QPlainTextEdit;
    view->setReadOnly(true);
    // An always visible scroll bar keeps the text width constant, so wrapped lines do not reflow
    // once the text outgrows the pane.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; }")
                            .arg(colorInk.name(), colorLogBackground.name()));
    pageBox->addWidget(view, 1);
    logTabs->addTab(page, title);
  };
  makePage(userLogView, QStringLiteral("用户日志"));
  makePage(backendLogView, QStringLiteral("后端日志"));
  box->addWidget(logTabs, 1);
  connectLogFollower();
  return panel;
}

QWidget* uiMainWindow::buildFooter() {
  footerBar = makePanel("footerBar");
  auto* row = new QHBoxLayout(footerBar);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(22);
  row->addWidget(makeLabel(QStringLiteral("版本号：v") + toQString(kAppVersion), colorMuted, 9));
  row->addStretch(1);
  footerLinksHost = new QWidget;
  // The host needs its layout now: initFooterLinks adds the labels later, and newFooterLinkLabel
  // fails for a parent without one.
  footerLinksHost->setLayout(rowWithoutMargins(18));
  row->addWidget(footerLinksHost);
  return footerBar;
}

void uiMainWindow::setStatus(const QString& text, const QColor& colour) {
  if (statusLabel == nullptr) return;
  // Failing backups stay in the header, in red, whatever else it says.
  const bool failing = failingProjects > 0;
  // With 2 failing projects and the text "项目数：5", this gives "⚠ 2 个项目备份失败 · 项目数：5". The text is
  // substituted last, so a percent sign in it is not taken for a placeholder. Listeners of
  // StatusChanged get this string without the bullet the label may show.
  const QString shown =
      failing ? QStringLiteral("⚠ %1 个项目备份失败 · %2").arg(failingProjects).arg(text) : text;
  statusLabel->setText((failing ? QString() : QStringLiteral("● ")) + shown);
  statusLabel->setStyleSheet(
      QStringLiteral("color: %1;").arg((failing ? colorDanger : colour).name()));
  emit StatusChanged(shown);
}

// At most one read is started at a time. If three calls come in a row, the first starts a read and
// the other two only set refreshAgain, so one more read follows. The queued steps wait until a
// read ends with no further one asked for, and they run even when that read failed.
void uiMainWindow::refreshProjects(std::function<void()> then) {
  if (then) afterRefresh.push_back(std::move(then));
  if (refreshing) {
    refreshAgain = true;  // one more read once this one is shown
    return;
  }
  refreshing = true;
  jobs.Run<Result<std::vector<ProjectListItem>>>(
      this, [&service = service](const OperationControl&) { return service.ListProjectItems(); },
      [this](Result<std::vector<ProjectListItem>> items) {
        // Cleared before anything else, since the refreshProjects call below would otherwise only
        // set refreshAgain again and never start a read.
        refreshing = false;
        showProjects(items);
        if (std::exchange(refreshAgain, false)) {
          refreshProjects();
          return;
        }
        // The list is emptied before the steps run, so a step that calls refreshProjects with a
        // new step adds to a fresh vector, not to the one being iterated.
        for (const auto& step : std::exchange(afterRefresh, {})) step();
      });
}

// A failed read shows its error and leaves table, counts and status as they were; ProjectsShown is
// not emitted then.
void uiMainWindow::showProjects(const Result<std::vector<ProjectListItem>>& items) {
  if (!items) {
    ShowError(items.error());
    return;
  }
  std::vector<projectRow> rows;
  rows.reserve(items->size());
  // Recounted from zero on each read, and before setStatus below, which puts this count into the
  // status text.
  failingProjects = 0;
  lastBackupAt = {};
  for (const ProjectListItem& item : *items) {
    rows.push_back(projectRow::FromItem(item));
    if (item.Health.Failing()) ++failingProjects;
    lastBackupAt = std::max({lastBackupAt, item.Health.LastSuccess, item.LastSnapshotAt});
  }
  {
    // Emptying the table clears its current row; the remembered selection stays.
    const QSignalBlocker blocker(projectTable->selectionModel());
    projectModel->Set(rows);
  }
  updateProjectCount(projectModel->RowCount());
  // Picks the row of the remembered name, or the first row when none is remembered: "b" among a,
  // b, c gives 1. When the remembered project is gone, current stays -1 and the name is kept, so
  // the project is selected again if it returns. The handler does not run in that case, hence the
  // direct updatePauseButton call.
  int current = -1;
  for (int row = 0; row < projectModel->RowCount() && current < 0; ++row) {
    if (selectedName.empty() || projectModel->Row(row)->Name == selectedName) current = row;
  }
  if (current >= 0) {
    projectTable->setCurrentIndex(projectModel->index(current, 0));  // selection handler runs
  } else {
    updatePauseButton();
  }
  if (isWatching()) {
    setStatus(QStringLiteral("监控运行中，项目数：%1").arg(projectModel->RowCount()), colorSuccess);
  } else {
    setStatus(QStringLiteral("项目数：%1").arg(projectModel->RowCount()), colorAccent);
  }
  updateTrayState();
  showHealthNotices(*items);
  emit ProjectsShown();
}

void uiMainWindow::updateProjectCount(int count) {
  if (projectCountLabel != nullptr) projectCountLabel->setText(QStringLiteral("%1 个项目").arg(count));
}

// The name is stored before the search, so a project not yet in the table is selected by the next
// showProjects.
void uiMainWindow::selectProject(const std::string& name) {
  selectedName = name;
  for (int row = 0; row < projectModel->RowCount(); ++row) {
    if (projectModel->Row(row)->Name == name) {
      projectTable->setCurrentIndex(projectModel->index(row, 0));
      return;
    }
  }
}

// Null when no row is current, so callers must test for it. The row belongs to the model and a new
// read replaces the rows; copy what is needed before starting a job or opening a dialog.
const projectRow* uiMainWindow::selectedRow() const {
  if (projectTable == nullptr) return nullptr;
  return projectModel->Row(projectTable->currentIndex().row());
}

// Losing the current row empties selectedName, and the next read then selects the first row. That
// is why showProjects blocks this signal while it refills the model.
void uiMainWindow::onProjectSelectionChanged() {
  const projectRow* row = selectedRow();
  selectedName = row != nullptr ? row->Name : std::string();
  updatePauseButton();
}

}  // namespace kestrova::gui
