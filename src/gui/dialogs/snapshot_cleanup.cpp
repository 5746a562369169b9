/*
 * Asks for a keep count, removes the other snapshots behind a progress dialog, and reports the
 * result in a separate call. The split lets a caller refresh its list between the two, with the
 * outcome carrying the keep count and the number removed across.
 */
#include "gui/dialogs/snapshot_cleanup.h"

#include <fmt/format.h>

#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/dialogs/snapshot_cleanup_dialog.h"
#include "gui/widgets/qt_text.h"
#include "service/service.h"

namespace kestrova::gui {

std::optional<CleanupOutcome> runSnapshotCleanup(const DialogContext& context, QWidget* owner,
                                                 const std::string& projectName,
                                                 int totalSnapshots) {
  const std::optional<int> keep = showSnapshotCleanupDialog(owner, toQString(projectName), totalSnapshots);
  // The optional is tested, not the number: a keep count of 0 is a real choice and must go on.
  if (!keep) return std::nullopt;
  CleanupOutcome outcome{.keep = *keep};
  const Status cleaned = OperationDialog::Run(owner, context.jobs, QStringLiteral("正在清理版本…"),
                                              [&](const OperationControl& control) -> Status {
    // Written inside the work and read only after Run succeeds; on failure the whole outcome is
    // dropped.
    TRY_ASSIGN(outcome.removed, context.service.CleanupSnapshots(projectName, outcome.keep, control));
    return Ok();
  });
  if (!cleaned) {
    context.notices.ShowError(cleaned.error());
    return std::nullopt;
  }
  return outcome;
}

void reportSnapshotCleanup(const DialogContext& context, QWidget* owner,
                           const std::string& projectName, const CleanupOutcome& outcome) {
  // Keep 3 logs "保留最后 3 个", keep 0 logs "全部清空".
  const std::string mode = outcome.keep > 0 ? fmt::format("保留最后 {} 个", outcome.keep)
                                            : std::string("全部清空");
  context.notices.AppendLog(
      fmt::format("已清理项目 {} 的版本：{}，删除 {} 个", projectName, mode, outcome.removed));
  Prompts::Information(owner, QStringLiteral("清理版本"),
                       QStringLiteral("清理完成，已删除 %1 个版本。").arg(outcome.removed));
}

}  // namespace kestrova::gui
