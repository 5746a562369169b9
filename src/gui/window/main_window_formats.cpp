// A project's backups verified and converted to the other repository format, from the project
// list's menu.
#include <QStringList>

#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"
#include "gui/window/main_window.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

constexpr size_t kDamageShown = 10;  // lines; the rest are counted

// What verifying found, in the window's words; the problems themselves go to the details.
QString damageText(const VerifyReport& report) {
  QStringList lines;
  for (const DamagedList& list : report.Lists) {
    lines << QStringLiteral("· 版本 %1 的文件列表已损坏").arg(toQString(list.SnapshotID));
  }
  for (const DamagedBlob& blob : report.Blobs) {
    QStringList ids;
    for (const std::string& id : blob.Snapshots) ids << toQString(id);
    lines << QStringLiteral("· 一份文件内容已损坏或缺失，涉及版本：%1").arg(ids.join(QStringLiteral("、")));
  }
  // The cast keeps the subtraction signed: 4 lines give -6 and nothing is cut, where an unsigned
  // result would wrap to a huge number. With 13 lines, 10 stay and an eleventh says that 3 more
  // were found. Damaged lists come first, so damaged contents are cut before them.
  const qsizetype more = lines.size() - static_cast<qsizetype>(kDamageShown);
  if (more > 0) {
    lines = lines.mid(0, kDamageShown);
    lines << QStringLiteral("· 另有 %1 处损坏").arg(more);
  }
  return lines.join(QStringLiteral("\n"));
}

// Unlike damageText this has no limit on lines, and it identifies contents by hash; it feeds the
// backend log and the details of the error box.
QString problemDetail(const VerifyReport& report) {
  QStringList lines;
  for (const DamagedList& list : report.Lists) {
    lines << toQString(list.SnapshotID + ": " + list.Problem);
  }
  for (const DamagedBlob& blob : report.Blobs) lines << toQString(blob.Hash + ": " + blob.Problem);
  return lines.join(QStringLiteral("\n"));
}

}  // namespace

void uiMainWindow::verifySelectedProject() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(QStringLiteral("请先选择一个项目。"));
    return;
  }
  // Copied because a list refresh can replace the model's rows while the operation dialog is open.
  const std::string name = row->Name;
  const QString title = QStringLiteral("校验备份 — %1").arg(toQString(name));
  std::vector<ProjectVerification> verified;
  // The work fills the local vector by reference; it is read only after Run has returned success.
  // A single name was asked for, so the first entry is the one used.
  const Status done = OperationDialog::Run(this, jobs, title, [&](const OperationControl& control) -> Status {
    TRY_ASSIGN(verified, service.Verify(name, control));
    return Ok();
  });
  if (!done) {
    ShowError(done.error());
    return;
  }
  const VerifyReport& report = verified.at(0).Report;
  if (report.Sound()) {
    const QString text = QStringLiteral("备份完好：检查了 %1 个版本和 %2 份文件内容，没有发现损坏。")
                             .arg(report.SnapshotsChecked)
                             .arg(report.BlobsChecked);
    AppendLog(text.toStdString());
    Prompts::Information(this, title, text);
    return;
  }
  const QString text = QStringLiteral("发现损坏（检查了 %1 个版本和 %2 份文件内容）：\n%3")
                           .arg(report.SnapshotsChecked)
                           .arg(report.BlobsChecked)
                           .arg(damageText(report));
  // Both values go into one arg call, which substitutes in a single pass, so a percent sign in the
  // project's name is not taken for a placeholder.
  AppendLog(QStringLiteral("项目 %1 的备份%2").arg(toQString(name), text).toStdString());
  appendBackendLog("verify found damage project=" + name + ": " +
                   problemDetail(report).toStdString());
  Prompts::Error(this, title, text, problemDetail(report));
}

void uiMainWindow::migrateSelectedProject() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(QStringLiteral("请先选择一个项目。"));
    return;
  }
  const std::string name = row->Name;
  // Format 2 is converted to 1, and whatever else the row holds is converted to 2.
  const int64_t target = row->Format == 2 ? 1 : 2;
  const QString title = QStringLiteral("转换存储格式 — %1").arg(toQString(name));
  const QString question =
      QStringLiteral("将项目“%1”的全部备份从%2转换为%3？\n转换期间该项目暂不自动备份；"
                     "可以随时取消，已转换的部分保持完整。")
          .arg(toQString(name), formatName(row->Format), formatName(target));
  if (!Prompts::Question(this, title, question)) return;
  const Status done = OperationDialog::Run(this, jobs, title, [&](const OperationControl& control) {
    return service.MigrateFormat(name, target, control);
  });
  // Comes before the error check because a cancelled or failed conversion may already have
  // converted part of the backups, so the list is read again either way.
  refreshProjects();
  if (!done) {
    ShowError(done.error());
    return;
  }
  AppendLog(QStringLiteral("项目 %1 的备份已转换为%2。").arg(toQString(name), formatName(target))
                .toStdString());
}

}  // namespace kestrova::gui
