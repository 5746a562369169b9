#include "gui/dialogs/restore_steps.h"

#include "gui/dialogs/operation_dialog.h"
#include "service/service.h"

namespace kestrova::gui {

const QString kBeforeRestoreNote = QStringLiteral(
    "\n\n当前文件与最新版本不同：恢复前会先把它们保存为一个新版本（触发原因“恢复前自动保存”），"
    "需要时可从该版本恢复回来。");

std::optional<RestorePlan> planRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                     const QString& busyText,
                                                     const RestoreRequest& request) {
  RestorePlan plan;
  const Status planned = OperationDialog::Run(owner, context.jobs, busyText,
                                              [&](const OperationControl& control) -> Status {
    TRY_ASSIGN(plan, context.service.PlanRestore(request, control));
    return Ok();
  });
  if (!planned) {
    context.notices.ShowError(planned.error());
    return std::nullopt;
  }
  return plan;
}

std::optional<RestoreOutcome> applyRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                         const RestorePlan& plan) {
  RestoreOutcome outcome;
  const Status restored = OperationDialog::Run(owner, context.jobs, QStringLiteral("正在恢复…"),
                                               [&](const OperationControl& control) -> Status {
    // Checked again under the project lock: work saved after the plan is kept too.
    TRY_ASSIGN(outcome, context.service.ApplyRestore(plan, true, control));
    return Ok();
  });
  if (!restored) {
    context.notices.ShowError(restored.error());
    return std::nullopt;
  }
  return outcome;
}

}  // namespace kestrova::gui
