/*
 * Runs two actions on one project's backups behind the progress dialog: checking them for damage
 * and converting them to the other storage format. Both do the service work inside the job and
 * show the outcome once OperationDialog::Run has returned. Damage found by a check is not a failed
 * status: it travels in the report, its particulars go to the backend log, and the user sees a
 * summary.
 */
#include "gui/dialogs/repository_actions.h"

#include <QStringList>
#include <fmt/format.h>

#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

// The versions a report names as damaged, each once, in the order found.
QStringList damagedVersions(const VerifyReport& report) {
  // Damaged lists come first, then the versions that use damaged contents: a damaged list in v3
  // and a damaged blob used by v3 and v1 give v3, v1.
  QStringList versions;
  const auto add = [&versions](const std::string& id) {
    if (!versions.contains(toQString(id))) versions << toQString(id);
  };
  for (const DamagedList& list : report.Lists) add(list.SnapshotID);
  for (const DamagedBlob& blob : report.Blobs) {
    // Several versions can share one blob, so a single damaged blob may name many of them.
    for (const std::string& id : blob.Snapshots) add(id);
  }
  return versions;
}

// The English particulars, one line each, for the backend log.
void logDamage(Service& service, const ProjectVerification& verified) {
  for (const DamagedList& list : verified.Report.Lists) {
    service.AppendBackendLog(fmt::format("verify {}: snapshot {}: {}", verified.Project,
                                         list.SnapshotID, list.Problem));
  }
  for (const DamagedBlob& blob : verified.Report.Blobs) {
    service.AppendBackendLog(
        fmt::format("verify {}: blob {}: {}", verified.Project, blob.Hash, blob.Problem));
  }
}

}  // namespace

void VerifyProjectBackups(QWidget* owner, const DialogContext& context, const std::string& name) {
  const QString title = QStringLiteral("校验备份 — %1").arg(toQString(name));
  ProjectVerification verified;
  // The job fills the report by reference; this is sound because Run returns only after the job
  // has delivered its status, and the report is read after that.
  const Status result = OperationDialog::Run(
      owner, context.jobs, title, [&](const OperationControl& control) -> Status {
        TRY_ASSIGN(auto reports, context.service.Verify(name, control));
        // One name must yield exactly one report; without this test, taking the front of an empty
        // list would be undefined.
        if (reports.size() != 1) return Fail("verify returned no report for " + name);
        verified = std::move(reports.front());
        // Logged inside the job, so the particulars are written before the warning that refers to
        // them appears.
        logDamage(context.service, verified);
        return Ok();
      });
  if (!result) {
    context.notices.ShowError(result.error());
    return;
  }
  const VerifyReport& report = verified.Report;
  if (report.Sound()) {
    context.notices.AppendLog("备份校验通过：" + name);
    Prompts::Information(owner, title,
                         QStringLiteral("备份完好：检查了 %1 个版本和 %2 个文件内容，均可完整恢复。")
                             .arg(report.SnapshotsChecked)
                             .arg(report.BlobsChecked));
    return;
  }
  // The three figures count different things: one damaged blob shared by two versions gives 0
  // lists, 1 content and two version names.
  const QStringList versions = damagedVersions(report);
  context.notices.AppendLog("备份校验发现损坏：" + name);
  Prompts::Warning(
      owner, title,
      QStringLiteral("发现损坏：%1 个版本的文件列表、%2 个文件内容。\n受影响的版本：%3\n"
                     "其余版本不受影响；详细信息已写入后台日志。")
          .arg(report.Lists.size())
          .arg(report.Blobs.size())
          .arg(versions.join(QStringLiteral("、"))));
}

void ConvertProjectFormat(QWidget* owner, const DialogContext& context, const std::string& name,
                          int64_t format) {
  const QString title = QStringLiteral("转换存储格式 — %1").arg(toQString(name));
  // The target is derived from the current format, so anything but 1 or 2 is refused before the
  // question is asked.
  if (format != 1 && format != 2) {
    Prompts::Error(owner, title, QStringLiteral("无法读取这个项目的存储格式，请先检查备份目录。"));
    return;
  }
  const int64_t target = format == 1 ? 2 : 1;
  // All three texts go into one arg call, so a project name that itself contains "%2" is not taken
  // for a placeholder.
  const QString question =
      QStringLiteral("把项目「%1」的全部版本从%2转换为%3？\n"
                     "转换期间这个项目不会备份；中途取消或中断时，已有版本都保持可恢复，下次可继续转换。")
          .arg(toQString(name), formatName(format), formatName(target));
  if (!Prompts::Question(owner, title, question)) return;
  const Status result = OperationDialog::Run(
      owner, context.jobs, title, [&](const OperationControl& control) {
        return context.service.MigrateFormat(name, target, control);
      });
  // Announced before the result is examined, because a cancelled or failed conversion may already
  // have changed part of the backup.
  context.notices.ProjectsChanged();
  if (!result) {
    context.notices.ShowError(result.error());
    return;
  }
  context.notices.AppendLog("已转换存储格式：" + name + " → " +
                            formatName(target).toStdString());
}

}  // namespace kestrova::gui
