// The project list's actions: its buttons and context menu, folders dropped onto it, manual
// snapshots, pausing, deletion, opening folders, and the add and edit forms.
#include <QAction>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "platform/path.h"
#include "base/text.h"
#include "gui/dialogs/delete_project_dialog.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/opener.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/main_window.h"
#include "gui/window/project_table_events.h"
#include "platform/folder_tree.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

// Carries out what the user asks of the project selected in the table, and of folders dropped onto
// it. Handlers take the selected row, copy what they need, then either queue a job whose second
// function handles the result, or run the work behind an OperationDialog and read the Status it
// returns. Deleting and editing go through runWithWatchHeld, so their work begins only after the
// watch has stopped. Changes that succeed are written to the user log and followed by a table
// refresh or a request to restart the watch.
constexpr int kRestartAfterDropMs = 100;

const QString kNoSelection = QStringLiteral("请先选择一个项目。");

QString sizeText(uint64_t bytes) {
  // The locale is fixed, so the size is written the same way whatever the system language is.
  // QLocale takes a signed count, hence the cast.
  return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(static_cast<qint64>(bytes));
}

}  // namespace

// Adds the buttons to the row in the order of the calls. Only the version list and pause buttons
// are kept in members, since they are needed again after this method.
void uiMainWindow::buildProjectActions(QHBoxLayout& row) {
  const auto add = [&](const QString& text, void (uiMainWindow::*action)()) {
    auto* button = new QPushButton(text);
    if (action != nullptr) connect(button, &QPushButton::clicked, this, action);
    row.addWidget(button);
    return button;
  };
  add(QStringLiteral("📁 项目位置"), &uiMainWindow::openProjectRoot);
  add(QStringLiteral("🗂 备份位置"), &uiMainWindow::openBackupRoot);
  // The menu item presses this button.
  snapshotsBtn = add(QStringLiteral("🕘 版本列表"), &uiMainWindow::showSnapshotsDialog);
  add(QStringLiteral("📝 日志目录"), &uiMainWindow::openLogsDir);
  add(QStringLiteral("📸 立即备份"), &uiMainWindow::snapshotSelectedProject);
  pauseBtn = add(QStringLiteral("⏸ 暂停项目"), &uiMainWindow::toggleProjectPause);
  add(QStringLiteral("🗑 删除项目"), &uiMainWindow::deleteSelectedProject);
}

// projectTable must exist before this runs, because its menu policy and signals are set here.
// snapshotsBtn is read only when its menu item is triggered, so it has to exist by then. The
// window is the menu's parent and deletes it.
Status uiMainWindow::initProjectMenu() {
  projectMenu = new QMenu(this);
  const auto add = [this](const QString& text, auto slot) {
    QAction* action = projectMenu->addAction(text);
    connect(action, &QAction::triggered, this, slot);
  };
  add(QStringLiteral("📁 项目位置"), &uiMainWindow::openProjectRoot);
  add(QStringLiteral("🗂 备份位置"), &uiMainWindow::openBackupRoot);
  // QAbstractButton::click does nothing on a disabled button, so the menu item follows the
  // button's enabled state as well.
  add(QStringLiteral("🕘 版本列表"), [this] { snapshotsBtn->click(); });
  add(QStringLiteral("📜 文件历史"), &uiMainWindow::showFileHistoryDialog);
  add(QStringLiteral("📝 日志目录"), &uiMainWindow::openLogsDir);
  add(QStringLiteral("📸 立即备份"), &uiMainWindow::snapshotSelectedProject);
  add(QStringLiteral("🩺 校验备份"), &uiMainWindow::verifySelectedProject);
  add(QStringLiteral("🔁 转换存储格式…"), &uiMainWindow::migrateSelectedProject);
  add(QStringLiteral("🔑 排除可能的密钥…"), &uiMainWindow::excludePossibleSecrets);
  projectMenu->addSeparator();
  add(QStringLiteral("⏯ 暂停/恢复项目"), &uiMainWindow::toggleProjectPause);
  add(QStringLiteral("✏ 编辑项目"), &uiMainWindow::editSelectedProject);
  add(QStringLiteral("🗑 删除项目"), &uiMainWindow::deleteSelectedProject);

  // Qt emits customContextMenuRequested only under this policy.
  projectTable->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(projectTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // For a scroll area such as the table the position is in viewport coordinates. Mapping it from
    // the table itself would shift the menu by the size of the headers.
    projectMenu->popup(projectTable->viewport()->mapToGlobal(at));
  });
  auto* events = new ProjectTableEvents(*projectTable);
  connect(events, &ProjectTableEvents::Dropped, this, &uiMainWindow::onProjectTableDropFiles);
  return Ok();
}

// Has the service add the folders in a job and reports once for the whole drop. nonLocalCount
// travels along to the report because those items are not in paths, so the service returns no
// outcome for them.
void uiMainWindow::onProjectTableDropFiles(const QStringList& paths, int nonLocalCount) {
  std::vector<std::string> folders;
  for (const QString& path : paths) folders.push_back(path.toStdString());
  using Outcomes = Result<std::vector<DroppedFolder>>;
  jobs.Run<Outcomes>(
      this,
      [&service = service, folders = std::move(folders)](const OperationControl&) {
        return service.AddDroppedFolders(folders);
      },
      [this, nonLocalCount](Outcomes outcomes) {
        if (!outcomes) {
          ShowError(outcomes.error());
          return;
        }
        reportDroppedFolders(*outcomes, nonLocalCount);
      });
}

// Sums up one drop. With nonLocalCount 1 and the outcomes kAdded, kAlreadyAProject and kFailed,
// added is 1, skipped is 2 and failed holds one name: the status says one project was added, and
// the log gets a line for the addition, one for the two skipped items and one naming the failure.
void uiMainWindow::reportDroppedFolders(const std::vector<DroppedFolder>& outcomes,
                                        int nonLocalCount) {
  int skipped = nonLocalCount;
  int added = 0;
  std::vector<std::string> failed;
  for (const DroppedFolder& outcome : outcomes) {
    switch (outcome.Result) {
      case DroppedFolder::Outcome::kAdded:
        // When several folders are added, the last one in the list ends up selected.
        selectedName = outcome.Project;
        AppendLog("已拖入添加项目：" + outcome.Project);
        ++added;
        break;
      case DroppedFolder::Outcome::kNotAFolder:
      case DroppedFolder::Outcome::kAlreadyAProject:
        ++skipped;
        break;
      case DroppedFolder::Outcome::kOverlapsBackupRoot:
        // Logged by its own path and left out of the skipped count, whose message speaks only of
        // non-folders and existing projects.
        AppendLog("已跳过与备份目录重叠的文件夹：" + outcome.Folder);
        break;
      case DroppedFolder::Outcome::kFailed:
        failed.push_back(path::Base(path::Clean(outcome.Folder)));
        break;
    }
  }
  if (added > 0) {
    setStatus(QStringLiteral("已拖入添加 %1 个项目").arg(added), colorSuccess);
    // One restart is requested per drop, however many folders were added, and only after this
    // handler has returned. The timer is bound to the window, so it does not fire once the window
    // is gone.
    QTimer::singleShot(kRestartAfterDropMs, this, &uiMainWindow::requestWatchRestart);
  }
  if (skipped > 0) {
    AppendLog(QStringLiteral("已跳过 %1 个非文件夹或已存在的项目目录").arg(skipped).toStdString());
  }
  if (!failed.empty()) AppendLog("拖入添加失败：" + Join(failed, "、"));
}

void uiMainWindow::snapshotSelectedProject() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  // The flag is shared with backupAllProjects, so a snapshot of one project and a backup of all of
  // them cannot be started over each other from this window.
  if (snapshotRunning) {
    AppendLog("正在备份，请等待当前备份完成");
    return;
  }
  snapshotRunning = true;
  // Only this copy is used once the dialog is up; nothing below reads the row pointer again.
  const std::string name = row->Name;
  std::vector<Snapshot> written;
  // The control reaches the service once its snapshot takes one.
  const Status result = OperationDialog::Run(
      this, jobs, QStringLiteral("正在备份 %1").arg(toQString(name)),
      [&](const OperationControl& control) -> Status {
        TRY_ASSIGN(written, service.Snapshot(name, "界面手动快照", control));
        return Ok();
      });
  // Cleared before the result is looked at, so that a failed or cancelled snapshot does not block
  // the next one.
  snapshotRunning = false;
  if (!result) {
    ShowError(result.error());
    return;
  }
  for (const Snapshot& snapshot : written) {
    AppendLog("已备份 " + snapshot.ProjectName + "：" + snapshot.ID);
  }
  refreshProjects();
}

// Sends the opposite of the state the row showed at the click: for a paused row the service gets
// false and the log says the project was resumed. Name and state are copied because the job ends
// after this method has returned. On failure the watch is left as it is.
void uiMainWindow::toggleProjectPause() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  const std::string name = row->Name;
  const bool wasPaused = row->Paused;
  jobs.Run<Status>(
      this,
      [&service = service, name, wasPaused](const OperationControl&) {
        return service.SetProjectPaused(name, !wasPaused);
      },
      [this, name, wasPaused](Status changed) {
        if (!changed) {
          ShowError(changed.error());
          return;
        }
        AppendLog((wasPaused ? "已恢复项目：" : "已暂停项目：") + name);
        requestWatchRestart();
      });
}

void uiMainWindow::deleteSelectedProject() {
  const projectRow* selected = selectedRow();
  if (selected == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  // The whole row is copied, since the name, backup folder and version count are still needed
  // after one or more dialogs have run.
  const projectRow row = *selected;
  const DeleteProjectChoice choice = showDeleteProjectDialog(this, toQString(row.Name));
  if (!choice.confirmed) return;
  // Removing backups takes a second agreement. Declining it cancels the whole deletion, so the
  // project stays in the list too.
  if (choice.removeBackups && !confirmBackupRemoval(row)) return;
  const Status deleted = runWithWatchHeld(
      QStringLiteral("正在删除项目 %1").arg(toQString(row.Name)),
      // The control reaches the service once its deletion takes one.
      [&](const OperationControl& control) {
        return service.DeleteProject(row.Name, choice.removeBackups, control);
      });
  if (!deleted) {
    ShowError(deleted.error());
    return;
  }
  AppendLog((choice.removeBackups ? "已删除项目，备份正在后台清理：" : "已删除项目：") + row.Name);
  refreshProjects();
}

// Asks for the final agreement, with the size of the backups in the question. Measuring is only a
// help to the reader: if it fails or is stopped, the question is still asked, with the size given
// as unknown.
bool uiMainWindow::confirmBackupRemoval(const projectRow& row) {
  uint64_t bytes = 0;
  const Status measured = OperationDialog::Run(
      this, jobs, QStringLiteral("正在统计备份大小"),
      [&](const OperationControl&) -> Status {
        TRY_ASSIGN(bytes, platform::TreeBytes(row.BackupDir));
        return Ok();
      },
      false);
  const QString size = measured ? sizeText(bytes) : QStringLiteral("未知大小");
  // Passing the three texts to a single arg call fills the markers in one pass. With chained calls
  // a project name containing "%2" would itself be filled in.
  return Prompts::Question(
      this, QStringLiteral("删除项目"),
      QStringLiteral("将永久删除项目“%1”的 %2 个版本（备份数据 %3），此操作不可恢复。确定继续吗？")
          .arg(toQString(row.Name), toQString(row.Snapshots), size));
}

Status uiMainWindow::runWithWatchHeld(const QString& title, const OperationDialog::Work& work) {
  // The hold lasts until this method returns, so it covers both the wait and the work, and it is
  // released on failure as well.
  const WatchHold hold = watch.Hold();
  return OperationDialog::Run(this, jobs, title, [&](const OperationControl& control) -> Status {
    // If the wait fails or is cancelled, TRY returns that status and the work never starts.
    TRY(hold.WaitUntilStopped(control));
    return work(control);
  }, false);
}

void uiMainWindow::openProjectRoot() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  openFolder(row->Root);
}

void uiMainWindow::openBackupRoot() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  openFolder(row->BackupDir);
}

// Needs no selected project. The path is asked for in a job, and the folder is opened in the
// result handler.
void uiMainWindow::openLogsDir() {
  jobs.Run<Result<std::string>>(
      this, [&service = service](const OperationControl&) { return service.LogsDir(); },
      [this](Result<std::string> dir) {
        if (!dir) {
          ShowError(dir.error());
          return;
        }
        openFolder(*dir);
      });
}

// Shared by the project, backup and log folder actions. A blank path is reported here and does not
// reach Opener, and a refusal from Opener ends in a message, so callers have nothing to check.
void uiMainWindow::openFolder(const std::string& folder) {
  if (TrimSpace(folder).empty()) {
    showProblem(QStringLiteral("路径为空。"));
    return;
  }
  if (!Opener::OpenFolder(toQString(folder))) {
    showProblem(QStringLiteral("无法打开目录：%1").arg(toQString(folder)));
  }
}

// Returns true when the caller may go on: no overlap was found, the check itself failed, or the
// user agreed. Editing passes the project's own name as except; adding has no such project and
// passes an empty one.
bool uiMainWindow::confirmOverlaps(const std::string& root, const std::string& except) {
  std::vector<ProjectOverlap> overlaps;
  const Status checked = OperationDialog::Run(
      this, jobs, QStringLiteral("正在检查项目目录…"),
      [&](const OperationControl&) -> Status {
        TRY_ASSIGN(overlaps, service.ProjectOverlaps(root, except));
        return Ok();
      },
      false);
  // The add or edit that follows checks again and refuses what it cannot read.
  if (!checked || overlaps.empty()) return true;
  // One line is listed per overlap, so a folder lying inside project A and containing project B
  // gives two lines, and a single question covers both.
  QStringList lines;
  for (const ProjectOverlap& overlap : overlaps) {
    const QString name = toQString(overlap.Project);
    switch (overlap.How) {
      case ProjectOverlap::Relation::kSame:
        lines << QStringLiteral("· 它就是项目“%1”的目录").arg(name);
        break;
      case ProjectOverlap::Relation::kInside:
        lines << QStringLiteral("· 它位于项目“%1”的目录之内").arg(name);
        break;
      case ProjectOverlap::Relation::kAround:
        lines << QStringLiteral("· 它包含项目“%1”的目录").arg(name);
        break;
    }
  }
  return Prompts::Question(
      this, QStringLiteral("目录重叠"),
      QStringLiteral("目录 %1 与已有项目重叠：\n%2\n\n重叠部分的文件会被备份两次：每次保存都会为每个项目"
                     "各写一个版本，占用多一倍的备份空间。一个仓库和其中的子项目分开备份时可以这样做。"
                     "\n\n确定继续吗？")
          .arg(toQString(root), lines.join(QStringLiteral("\n"))));
}

void uiMainWindow::showAddProjectDialog() {
  projectFormData data{.Settings = settings.NewProject, .Format = settings.NewProjectFormat};
  showProjectFormDialog(
      QStringLiteral("添加项目"), QStringLiteral("✅ 确定"), std::move(data),
      [this](const projectFormData& form) -> Status {
        // The question has to come before the addition, because the options below pass
        // AllowOverlap as true. Declining it returns ErrCancelled with nothing added.
        if (!confirmOverlaps(form.Root, {})) return Fail(ErrCancelled);
        // Blank lists: the service's defaults for extensions and folders, no file patterns.
        const AddProjectOptions options{
            .Name = form.Name, .Root = form.Root, .Settings = form.Settings, .Format = form.Format,
            .AllowOverlap = true};
        AddedProject added;
        const Status done = OperationDialog::Run(
            this, jobs, QStringLiteral("正在添加项目…"),
            [&](const OperationControl&) -> Status {
              TRY_ASSIGN(added, service.AddProject(options));
              return Ok();
            },
            false);
        if (!done) {
          // The details go to the backend log, and the form gets the status back as the result of
          // its submission.
          appendBackendLog("add project failed: " + done.error().Message());
          refreshProjects();  // the table shows what config.json holds, whatever happened
          return done;
        }
        AppendLog("已添加项目：" + added.Project.Name);
        selectedName = added.Project.Name;
        requestWatchRestart();
        return Ok();
      });
}

// Loads the configuration anew and looks the project up by name, so the form starts from what is
// stored and not from the table row. The name is copied into the handler because the row may have
// changed by the time the job ends.
void uiMainWindow::editSelectedProject() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(kNoSelection);
    return;
  }
  jobs.Run<Result<LoadedConfig>>(
      this, [&service = service](const OperationControl&) { return service.LoadConfig(); },
      [this, name = row->Name](Result<LoadedConfig> loaded) {
        if (!loaded) {
          ShowError(loaded.error());
          return;
        }
        // The project may have gone between the click and the end of the load, hence the null
        // check.
        const ProjectConfig* found = loaded->config.ProjectByName(name);
        if (found == nullptr) {
          showProblem(QStringLiteral("项目“%1”不存在，可能已被删除。").arg(toQString(name)));
          return;
        }
        // The form is modal and closes before this call returns, so the pointer is not needed
        // beyond it.
        editProject(*found);
      });
}

void uiMainWindow::editProject(const ProjectConfig& project) {
  projectFormData data{.Name = project.Name, .Root = project.Root, .Settings = project};
  showProjectFormDialog(
      QStringLiteral("编辑项目 — %1").arg(toQString(project.Name)), QStringLiteral("💾 保存修改"),
      std::move(data),
      [this, project](const projectFormData& form) -> Status {
        // Stays empty until the service has accepted the update. It is read only after the status
        // proved good, when the assignment in update has run.
        std::optional<ProjectConfig> saved;
        // The control reaches the service once its update takes one.
        const auto update = [&](const OperationControl& control) -> Status {
          // A blank extension list keeps the project's; blank other lists empty theirs.
          const UpdateProjectOptions options{.Name = project.Name,
                                             .NewName = form.Name,
                                             .Root = form.Root,
                                             .Settings = form.Settings,
                                             .AllowOverlap = true};
          TRY_ASSIGN(saved, service.UpdateProject(options, control));
          return Ok();
        };
        // The overlap question depends on the folder alone. Changing just the name or the settings
        // makes path::Same true and skips it; a new folder is checked against the other projects
        // before the watch is held.
        if (!path::Same(form.Root, project.Root) && !confirmOverlaps(form.Root, project.Name)) {
          return Fail(ErrCancelled);
        }
        // A new name moves the backup folder: nothing may write into it meanwhile.
        const Status done = runWithWatchHeld(
            QStringLiteral("正在保存项目 %1").arg(toQString(project.Name)), update);
        if (!done) {
          appendBackendLog("edit project failed: " + done.error().Message());
          refreshProjects();
          return done;
        }
        AppendLog("已更新项目：" + saved->Name);
        // Set before the refresh, because after a rename the old name is no longer in the list.
        // The name comes from the saved project, not from the form.
        selectedName = saved->Name;
        // A running watch starts again with the change once the hold is gone.
        refreshProjects();
        return Ok();
      });
}

// Blocks until the form is closed and returns whether it was accepted. Both callers ignore the
// answer, since their submit functions have already done the work and reported it.
bool uiMainWindow::showProjectFormDialog(const QString& title, const QString& submitText,
                                         projectFormData data,
                                         ProjectFormDialog::Submit onSubmit) {
  ProjectFormDialog dialog(this, Context(), title, submitText, std::move(data),
                           std::move(onSubmit));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace kestrova::gui
