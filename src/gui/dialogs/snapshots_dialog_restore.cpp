// Restores from the snapshots dialog: a whole version, only what differs, chosen files; into
// the project folder or another one.
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <algorithm>

#include <fmt/format.h>

#include "gui/dialogs/restore_steps.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/models/snapshot_file_list_model.h"
#include "gui/models/snapshot_list_model.h"
#include "gui/shell/folder_picker.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "platform/path.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

const QString kChooseTarget = QStringLiteral("选择恢复目标目录");
const QString kRestoreDone = QStringLiteral("恢复完成。");
// Restores into the project folder delete only files the rules select.
const QString kExcludedKept = QStringLiteral("\n\n不在备份规则内的文件（被排除的目录和文件）不会被改动或删除。");

// Null, empty and whitespace-only text all count as blank, so a destination of two spaces is
// treated as the project's own folder.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

// Shared by the restores that take a destination: the caller passes the member function to run.
// The version is checked before the folder picker opens, so nobody picks a folder in vain, and the
// restore called checks it again for itself.
void SnapshotsDialog::restoreTo(void (SnapshotsDialog::*restore)(const QString&),
                                const QString& title) {
  if (requireVersion(title) == nullptr) return;
  const QString folder = pickFolder(this, kChooseTarget).path;
  // An empty path must stop here. Passed on, it would be a blank destination, which means the
  // project's own folder, and the restore would be aimed there.
  if (!folder.isEmpty()) (this->*restore)(folder);
}

void SnapshotsDialog::restoreSelectedElsewhere() {
  if (currentSnapshotID.empty()) {
    warnNoVersion(QStringLiteral("恢复文件"));
    return;
  }
  const QString folder = pickFolder(this, kChooseTarget).path;
  // As in restoreTo, an empty pick must not reach the restore, where it would mean the project
  // folder. The selection is read inside restoreSelected, so after the picker has closed.
  if (!folder.isEmpty()) restoreSelected(folder);
}

// Runs in three stages: plan, question, apply. Planning only gathers what would happen, and the
// counts in the question come from that plan. The same plan is then carried out, so what was
// confirmed is what is applied. A missing version, a failed plan, a refusal or a failed restore
// each end the method before the log entry.
void SnapshotsDialog::restoreSnapshot(const QString& destination) {
  const SnapshotSummaryView* row = requireVersion(QStringLiteral("整体恢复"));
  if (row == nullptr) return;
  // Only the project's own folder loses what the snapshot lacks; another folder keeps it.
  const bool deleteExtra =
      isBlank(destination) || path::Same(destination.toStdString(), project.Root);
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在预览恢复…"), RestoreRequest{.SnapshotID = row->ID,
                                                             .Scope = RestoreScope::kWhole,
                                                             .Destination = destination.toStdString(),
                                                             .DeleteExtra = deleteExtra});
  if (!plan) return;
  const QString target = isBlank(destination) ? toQString(project.Root) : destination.trimmed();
  // Title and target follow how the destination was given, not where it leads: choosing the
  // project's own folder in the picker still shows the wording for another folder, although
  // deleteExtra is true for it.
  const QString title = isBlank(destination) ? QStringLiteral("整体恢复") : QStringLiteral("恢复到");
  // Preview.Overwrite also counts files whose content is already the same, so these are taken off.
  // With 10 entries and 4 unchanged the question says 6 are overwritten, and the extra line below
  // accounts for the other 4.
  const int64_t overwritten =
      static_cast<int64_t>(plan->Preview.Overwrite.size()) - plan->Unchanged;
  QString question = QStringLiteral("确定将整个版本恢复到以下目录吗？\n%1\n覆盖 %2 个文件，新建 %3 个，删除 %4 个。")
                         .arg(target)
                         .arg(overwritten)
                         .arg(plan->Preview.Create.size())
                         .arg(plan->Preview.Delete.size());
  if (plan->Unchanged > 0) {
    question += QStringLiteral("\n%1 个文件相同，不会改动。").arg(plan->Unchanged);
  }
  // Each note appears only when it applies: the one on excluded files when extra files may be
  // deleted, the other when the plan found unsaved work. Both can appear together.
  const QString notes = (deleteExtra ? kExcludedKept : QString()) +
                        (plan->UnsavedWork ? kBeforeRestoreNote : QString());
  if (!Prompts::Question(this, title, question + notes)) return;
  if (!applyRestore(*plan)) return;
  context.notices.AppendLog("已整体恢复版本：" + project.Name + " -> " + target.toStdString());
  Prompts::Information(this, title, kRestoreDone);
}

// Same stages as restoreSnapshot, but the plan covers only the differences between the version and
// the destination, and the question lists them through formatSnapshotChangePlan.
void SnapshotsDialog::restoreChangedFiles(const QString& destination) {
  const QString title = isBlank(destination) ? QStringLiteral("恢复变更文件")
                                             : QStringLiteral("恢复变更文件到");
  const SnapshotSummaryView* row = requireVersion(QStringLiteral("恢复变更文件"));
  if (row == nullptr) return;
  // Decides only whether the note on excluded files is shown; the request itself carries just the
  // destination.
  const bool inProject = isBlank(destination) || path::Same(destination.toStdString(), project.Root);
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在比较文件…"), RestoreRequest{.SnapshotID = row->ID,
                                                             .Scope = RestoreScope::kChanges,
                                                             .Destination = destination.toStdString()});
  if (!plan) return;
  // Checked before the question, so a folder that already matches gets a message and applyRestore
  // is never reached. No version is kept and no list is reloaded for it.
  if (plan->NothingToDo()) {
    Prompts::Information(this, QStringLiteral("恢复变更文件"), QStringLiteral("当前目录已经与所选版本一致。"));
    return;
  }
  const QString targetText = isBlank(destination) ? QStringLiteral("原位置") : destination.trimmed();
  const QString question = QStringLiteral("确定将当前目录按所选版本回退吗？\n%1\n\n%2")
                               .arg(targetText, toQString(formatSnapshotChangePlan(plan->Changes)));
  const QString notes = (inProject ? kExcludedKept : QString()) +
                        (plan->UnsavedWork ? kBeforeRestoreNote : QString());
  if (!Prompts::Question(this, title, question + notes)) return;
  const std::optional<RestoreOutcome> done = applyRestore(*plan);
  if (!done) return;
  // The counts come from the outcome, not from the plan, so the log tells what the restore
  // reported as done.
  context.notices.AppendLog(fmt::format("已恢复版本差异：{} -> 恢复 {} 个，删除 {} 个 -> {}", project.Name,
                               done->Changes.Restore.size(), done->Changes.Delete.size(),
                               targetText.toStdString()));
  Prompts::Information(this, title, kRestoreDone);
}

std::optional<RestorePlan> SnapshotsDialog::planRestore(const QString& busyText,
                                                        RestoreRequest request) {
  // Callers leave Project unset. The request is taken by value so that it can be filled in here,
  // which ties every plan of this dialog to its own project.
  request.Project = project.Name;
  return planRestoreBehindProgress(this, context, busyText, request);
}

std::optional<RestoreOutcome> SnapshotsDialog::applyRestore(const RestorePlan& plan) {
  std::optional<RestoreOutcome> outcome = applyRestoreBehindProgress(this, context, plan);
  // A version kept before a failed restore is listed too.
  if (plan.IntoProject) reloadVersions(false);
  return outcome;
}

// Turns rows of the filtered list into paths. Sorting puts them in the order shown, whatever order
// they were selected in: rows {7, 2} give the path of row 2 first. A row given twice gives its
// path twice.
std::vector<std::string> SnapshotsDialog::pathsOfRows(std::vector<int> rows) const {
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> paths;
  paths.reserve(rows.size());
  for (int row : rows) {
    // Rows count only what the filter lets through, while fileModel counts all files, so each row
    // is mapped before the lookup. Without this an active filter would yield the paths of other
    // files. A row the model has no file for is skipped, so the result can be shorter than the
    // input, or empty.
    const int source = fileFilter->mapToSource(fileFilter->index(row, 0)).row();
    if (const snapshotFileRow* file = fileModel->Row(source)) paths.push_back(file->RelPath);
  }
  return paths;
}

std::vector<std::string> SnapshotsDialog::chosenPaths() const {
  std::vector<int> rows;
  for (const QModelIndex& index : fileTable->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  return pathsOfRows(std::move(rows));
}

std::vector<std::string> SnapshotsDialog::shownPaths() const {
  // The selection plays no part here: with three rows left by the filter this builds {0, 1, 2},
  // and files the filter hides are left out.
  std::vector<int> rows(static_cast<size_t>(fileFilter->rowCount()));
  for (int row = 0; row < fileFilter->rowCount(); ++row) rows[static_cast<size_t>(row)] = row;
  return pathsOfRows(std::move(rows));
}

void SnapshotsDialog::restoreSelected(const QString& destination) {
  restoreFiles(chosenPaths(), QStringLiteral("选中的"), destination);
}

void SnapshotsDialog::restoreShown() {
  // The empty destination stands for the project's own folder.
  restoreFiles(shownPaths(), QStringLiteral("全部显示的"), {});
}

// Common end of restoreSelected and restoreShown. The paths are fixed by the caller before any
// dialog opens, so the plan and the count in the question refer to the same files even if the
// selection changes later.
void SnapshotsDialog::restoreFiles(const std::vector<std::string>& paths, const QString& which,
                                   const QString& destination) {
  const QString title = QStringLiteral("恢复文件");
  if (currentSnapshotID.empty()) {
    warnNoVersion(title);
    return;
  }
  // An empty selection, or a filter that shows nothing, stops here, so a request for chosen files
  // always names at least one.
  if (paths.empty()) {
    Prompts::Warning(this, title, QStringLiteral("没有可恢复的文件。"));
    return;
  }
  const std::optional<RestorePlan> plan =
      planRestore(QStringLiteral("正在检查文件…"), RestoreRequest{.SnapshotID = currentSnapshotID,
                                                             .Scope = RestoreScope::kChosenFiles,
                                                             .Files = paths,
                                                             .Destination = destination.toStdString()});
  if (!plan) return;
  const QString targetText = isBlank(destination) ? QStringLiteral("原位置") : destination.trimmed();
  // The question names the files the label and the button meant, as many as there are.
  const QString question = QStringLiteral("确定恢复%1 %2 个文件到以下位置吗？\n%3")
                               .arg(which)
                               .arg(paths.size())
                               .arg(targetText);
  // Only the note on unsaved work can follow here; the one on excluded files belongs to restores
  // that may delete.
  if (!Prompts::Question(this, title,
                         question + (plan->UnsavedWork ? kBeforeRestoreNote : QString()))) {
    return;
  }
  const std::optional<RestoreOutcome> done = applyRestore(*plan);
  if (!done) return;
  // ChosenRestored is the number the restore reports, which need not equal the number of paths
  // asked about.
  context.notices.AppendLog(fmt::format("已恢复文件：{} -> {} 个 -> {}", project.Name,
                               done->ChosenRestored, targetText.toStdString()));
  Prompts::Information(this, title, QStringLiteral("文件恢复完成。"));
}

}  // namespace kestrova::gui
