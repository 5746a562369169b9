/*
 * Shows the global settings as a form and saves them with one service call behind a progress
 * dialog. The constructor fills the widgets from the given settings, formData reads them back,
 * save works out whether backups have to move, and update makes the call, with the watch held
 * during a move. On success save compares old and returned settings to choose the log lines and
 * whether the watch restarts; on failure the dialog stays open with the entries as typed. update
 * leaves a note in movedNote for save to show.
 */
#include "gui/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "gui/widgets/widget_factories.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/watch/watch_controller.h"
#include "gui/shell/folder_picker.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "platform/path.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

QGridLayout* makeGrid() {
  auto* grid = new QGridLayout;
  grid->setContentsMargins(9, 9, 9, 9);
  grid->setSpacing(6);
  return grid;
}

// Returns the group and hands its inner layout back through `box`, so the caller can place the
// group first and fill it afterwards. The group has no parent until it is added to a layout that
// has one.
QGroupBox* makeGroup(const QString& title, QVBoxLayout*& box) {
  auto* group = new QGroupBox(title);
  box = new QVBoxLayout(group);
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(10);
  return group;
}

// The value is clamped while still 64 bits wide, before the cast, so a huge number cannot wrap:
// with the range 30 to 86400, 5 shows as 30 and 5000000000 as 86400. A stored value outside the
// range is therefore replaced by the limit at the next save, even if the user leaves the field
// alone.
QSpinBox* makeSpin(int minimum, int maximum, int step, int64_t value) {
  auto* spin = new QSpinBox;
  spin->setRange(minimum, maximum);
  spin->setSingleStep(step);
  spin->setValue(static_cast<int>(std::clamp<int64_t>(value, minimum, maximum)));
  return spin;
}

// Project name and backup folder, to tell which folders a failed migration already moved.
using BackupFolders = std::vector<std::pair<std::string, std::string>>;

BackupFolders backupFolders(Service& service) {
  BackupFolders folders;
  if (auto projects = service.ListProjects()) {
    for (const ProjectConfig& project : *projects) {
      folders.emplace_back(project.Name, project.BackupDir);
    }
  }
  return folders;
}

// Pairs the two lists by project name and names those whose folder changed; a project found in
// only one list is left out. If A went to the new root and B did not, the text names A and says
// the rest stayed. The result is never empty, which save relies on to tell a failed move from
// other failures.
QString movedProjectsText(const BackupFolders& before, const BackupFolders& after) {
  QStringList moved;
  for (const auto& [name, folder] : after) {
    for (const auto& [oldName, oldFolder] : before) {
      if (oldName == name && !path::Same(oldFolder, folder)) moved << toQString(name);
    }
  }
  if (moved.isEmpty()) return QStringLiteral("没有项目的备份被移动，所有项目仍使用原来的备份目录。");
  return QStringLiteral("已迁移到新备份根目录的项目：%1；其余项目仍在原来的备份目录。")
      .arg(moved.join(QStringLiteral("、")));
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner, const DialogContext& context,
                               const SettingsView& current)
    : QDialog(owner), context(context), current(current) {
  setWindowTitle(QStringLiteral("设置"));
  setMinimumSize(640, 420);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(12);
  box->addWidget(makeHeading(QStringLiteral("设置备份目录、托盘行为、开机启动和监控频率")));

  QVBoxLayout* basic;
  box->addWidget(makeGroup(QStringLiteral("基础设置"), basic));
  QGridLayout* rootGrid = makeGrid();
  rootGrid->addWidget(makeHint(QStringLiteral("备份根目录")), 0, 0);
  auto* rootRow = new QHBoxLayout;
  rootRow->setContentsMargins(0, 0, 0, 0);
  rootRow->setSpacing(8);
  rootEdit = new QLineEdit(toQString(current.BackupRoot));
  QPushButton* pick = makeButton(QStringLiteral("📁 选择目录"));
  connect(pick, &QPushButton::clicked, this, &SettingsDialog::chooseRoot);
  rootRow->addWidget(rootEdit, 1);
  rootRow->addWidget(pick);
  rootGrid->addLayout(rootRow, 0, 1);
  rootGrid->addWidget(makeHint(QStringLiteral("新项目存储格式")), 1, 0);
  formatBox = makeFormatChoice(current.NewProjectFormat);
  rootGrid->addWidget(formatBox, 1, 1);
  rootGrid->setColumnStretch(1, 1);
  basic->addLayout(rootGrid);
  QGridLayout* checks = makeGrid();
  // The index fills a grid of two columns row by row: index / 2 is the row and index % 2 the
  // column, so index 3 lands in row 1, column 1.
  const auto addCheck = [&](QCheckBox*& check, const char* text, bool value, int index) {
    check = new QCheckBox(QString::fromUtf8(text));
    check->setChecked(value);
    checks->addWidget(check, index / 2, index % 2);
  };
  // Starts ticked each time the dialog opens, as no current setting is behind it. save counts it
  // as a move only when the root has changed as well.
  addCheck(migrateBox, "自动迁移现有备份数据到新的备份根目录", true, 0);
  addCheck(trayBox, "关闭窗口时最小化到托盘", current.MinimizeToTrayOnClose, 1);
  addCheck(bootBox, "开机自动启动", current.StartOnBoot, 2);
  addCheck(resumeBox, "启动时继续上次监控状态", current.ResumeWatchingOnLaunch, 3);
  basic->addLayout(checks);

  QVBoxLayout* timing;
  box->addWidget(makeGroup(QStringLiteral("监控参数"), timing));
  timing->addWidget(makeHint(QStringLiteral("自动备份同时使用文件变化事件和定时扫描兜底；下面参数控制它们的节奏。")));
  QGridLayout* spins = makeGrid();
  const auto addSpin = [&](QSpinBox*& spin, const char* label, int column, QSpinBox* made) {
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(makeHint(QString::fromUtf8(label)));
    spin = made;
    stack->addWidget(spin);
    spins->addLayout(stack, 0, column);
  };
  addSpin(intervalSpin, "扫描间隔(秒)", 0, makeSpin(30, 86400, 30, current.ScanIntervalSeconds));
  addSpin(debounceSpin, "防抖时间(秒)", 1, makeSpin(5, 600, 5, current.DebounceSeconds));
  timing->addLayout(spins);
  // Each project keeps its own copy of the timings; a changed global value reaches only the
  // projects that still follow it, which a user would otherwise not see.
  timing->addWidget(makeHint(QStringLiteral(
      "这两个参数用于之后新添加的项目，以及仍沿用全局值的项目；在项目设置中单独改过的项目保留自己的值，可在项目设置里修改。")));

  QHBoxLayout* buttons = makeButtonRow(9);
  buttons->addStretch(1);
  auto* saveBtn = new QPushButton(QStringLiteral("💾 保存设置"));
  saveBtn->setDefault(true);
  auto* cancelBtn = new QPushButton(QStringLiteral("取消"));
  connect(saveBtn, &QPushButton::clicked, this, &SettingsDialog::save);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(saveBtn);
  buttons->addWidget(cancelBtn);
  box->addLayout(buttons);
}

// The root goes out exactly as typed; save trims only a view of it for its comparison.
UpdateSettingsOptions SettingsDialog::formData() const {
  return UpdateSettingsOptions{.BackupRoot = rootEdit->text().toStdString(),
                               .MigrateBackupRoot = migrateBox->isChecked(),
                               .MinimizeToTrayOnClose = trayBox->isChecked(),
                               .StartOnBoot = bootBox->isChecked(),
                               .ResumeWatchingOnLaunch = resumeBox->isChecked(),
                               .ScanIntervalSeconds = intervalSpin->value(),
                               .DebounceSeconds = debounceSpin->value(),
                               .NewProjectFormat = formatChoice(*formatBox)};
}

void SettingsDialog::chooseRoot() {
  // An empty path from the picker leaves the typed text as it was.
  const QString folder =
      pickFolderWithInitial(this, QStringLiteral("选择新的备份根目录"), rootEdit->text()).path;
  if (!folder.isEmpty()) rootEdit->setText(folder);
}

Result<SettingsView> SettingsDialog::update(const UpdateSettingsOptions& options, bool moving) {
  // No snapshot may be written into a backup folder while it moves: the watch stops first
  // and starts again once the folders have arrived (or the move failed).
  WatchHold hold = moving ? context.watch.Hold() : WatchHold{};
  Service& service = context.service;
  // Holds a failure until the service answers. If the work ends early at the wait, `ran` carries
  // the error and this text is not used.
  Result<SettingsView> updated = Fail("settings not saved");
  QString moved;
  const QString title = moving ? QStringLiteral("正在迁移备份…") : QStringLiteral("正在保存设置…");
  const Status ran = OperationDialog::Run(this, context.jobs, title,
                                          [&](const OperationControl& control) -> Status {
    // The wait comes first: if it fails, the lambda returns here, before folders are listed or
    // settings sent. Without a move `hold` is a default WatchHold, so the same calls serve both
    // cases.
    TRY(hold.WaitUntilStopped(control));
    const BackupFolders before = moving ? backupFolders(service) : BackupFolders{};
    updated = service.UpdateSettings(options, control);
    // A failed migration may have moved some projects already, so the folders are listed again and
    // compared with those from before the call.
    if (moving && !updated) moved = movedProjectsText(before, backupFolders(service));
    // Ok even when the service failed, which keeps two failures apart: `ran` tells of the wait or
    // the dialog, `updated` of the service.
    return Ok();
  });
  // Released on success and failure alike, before save opens a message box, so the watch is not
  // kept waiting for the user.
  hold.Release();
  // Set on each call, so a note from an earlier failed attempt is cleared by the next one.
  movedNote = moved;
  if (ran && updated) return updated;
  const Error failure = ran ? updated.error() : ran.error();
  // Stopped inside the work, the dialog cannot tell: said here in the same neutral words.
  if (failure.Is(ErrStopped)) {
    return Fail(Error::Of(ErrCancelled, moved.isEmpty()
                                            ? "已取消：设置没有保存。"
                                            : "已取消：" + moved.toStdString()));
  }
  return Fail(failure);
}

void SettingsDialog::save() {
  const SettingsView& old = current;
  const UpdateSettingsOptions options = formData();
  // The view points into `options`, which must stay unchanged while it is used. A field of spaces
  // only trims to nothing and counts as no change of root.
  const std::string_view newRoot = TrimSpace(options.BackupRoot);
  const bool rootChanged = !newRoot.empty() && !path::Same(old.BackupRoot, newRoot);
  // With the box ticked but the same root, this is false: the watch keeps running and the progress
  // title speaks of saving, not moving.
  const bool movedFolders = options.MigrateBackupRoot && rootChanged;
  auto updated = update(options, movedFolders);
  if (!updated) {
    // Cancelling gets a notice instead of the error box; any word on moved projects is already
    // part of this message.
    if (updated.error().Is(ErrCancelled)) {
      context.notices.ShowError(updated.error());
      return;
    }
    // The note is added only after a failed move, two line breaks below the error sentence.
    const QString text = errorSentence(updated.error());
    Prompts::Error(this, QStringLiteral("设置"),
                   movedNote.isEmpty() ? text : text + QStringLiteral("\n\n") + movedNote,
                   toQString(updated.error().Message()));
    return;
  }
  WindowNotices& notices = context.notices;
  notices.SettingsSaved(*updated);
  notices.AppendLog("设置已更新");
  // Compares what the service returned, not what the form held. Together with rootChanged it
  // decides on a restart below: a change to the tray box alone leaves the watch running.
  const bool timingChanged = updated->ScanIntervalSeconds != old.ScanIntervalSeconds ||
                             updated->DebounceSeconds != old.DebounceSeconds;
  if (rootChanged) {
    notices.AppendLog("新的备份根目录：" + updated->BackupRoot);
    if (options.MigrateBackupRoot) notices.AppendLog("现有备份已迁移到新的备份目录");
  }
  if (timingChanged) {
    notices.AppendLog(fmt::format("监控参数已更新：扫描间隔 {} 秒，防抖 {} 秒",
                                 updated->ScanIntervalSeconds, updated->DebounceSeconds));
  }
  // A migration has already restarted the watch it stopped.
  if ((rootChanged || timingChanged) && !movedFolders) context.watch.Restart();
  notices.ProjectsChanged();
  accept();
}

}  // namespace kestrova::gui
