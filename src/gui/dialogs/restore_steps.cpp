/*
 * Runs the two halves of a restore, planning and applying, as service calls behind a progress
 * dialog, and hands each result back as an optional. A caller gives the plan from the first call
 * to the second; nothing is held in between.
 */
#include "gui/dialogs/restore_steps.h"

#include "gui/dialogs/operation_result.h"
#include "service/service.h"

namespace kestrova::gui {

const QString kBeforeRestoreNote = QStringLiteral(
    "\n\n当前文件与最新版本不同：恢复前会先把它们保存为一个新版本（触发原因“恢复前自动保存”），"
    "需要时可从该版本恢复回来。");

std::optional<RestorePlan> planRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                     const QString& busyText,
                                                     const RestoreRequest& request) {
  // The lambda captures by reference, so the request and the context must stay alive until
  // runForResult returns.
  return runForResult<RestorePlan>(owner, context, busyText, [&](const OperationControl& control) {
    return context.service.PlanRestore(request, control);
  });
}

std::optional<RestoreOutcome> applyRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                         const RestorePlan& plan) {
  // Checked again under the project lock: work saved after the plan is kept too.
  return runForResult<RestoreOutcome>(owner, context, QStringLiteral("正在恢复…"),
                                      [&](const OperationControl& control) {
    return context.service.ApplyRestore(plan, true, control);
  });
}

}  // namespace kestrova::gui
