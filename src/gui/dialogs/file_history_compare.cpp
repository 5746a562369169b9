// The file history view's comparison pane and what it does with the chosen version: restore
// it in place or save it elsewhere.
#include <QFileInfo>
#include <QRadioButton>
#include <QTableView>

#include <fmt/format.h>

#include "gui/dialogs/file_history_dialog.h"
#include "gui/dialogs/restore_steps.h"
#include "gui/shell/prompts.h"
#include "gui/shell/save_file_picker.h"
#include "gui/widgets/diff_view.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

QString versionName(const FileVersion& version) {
  return QStringLiteral("版本 %1").arg(toQString(version.SnapshotID));
}

}  // namespace

// Compares the selected version with its predecessor or with the current file, and runs again
// whenever the selected row or the radio choice changes. The service works in a job, and the
// result arrives in the second lambda.
void FileHistoryDialog::compareChosen() {
  comparing.Cancel();
  // Raised before the early returns too, so a result still under way is dropped even when no new
  // comparison starts. If the last job carried round 4, an early return leaves 5 and a new job
  // gets 6; either way 4 no longer matches.
  ++compareRound;
  const int row = versionTable->currentIndex().row();
  // Without a current row the index is invalid and its row is -1.
  if (row < 0 || row >= static_cast<int>(history.Versions.size())) return;
  const FileVersion& chosen = history.Versions[static_cast<size_t>(row)];
  CompareRequest request{.Project = project.Name, .Paths = {history.Path}};
  QString sides;
  // Only From is set in this case; To keeps its default, and the title names the current file as
  // the other side.
  if (againstCurrent->isChecked()) {
    request.From = chosen.SnapshotID;
    sides = versionName(chosen) + (history.ExistsNow ? QStringLiteral(" → 当前文件")
                                                     : QStringLiteral(" → 当前（文件已删除）"));
  } else if (static_cast<size_t>(row) + 1 < history.Versions.size()) {
    // Versions run from newest to oldest, so the predecessor is one row further down. With three
    // versions, row 0 is compared with row 1, and row 2 has no predecessor and gets the note
    // below.
    const FileVersion& previous = history.Versions[static_cast<size_t>(row) + 1];
    request.From = previous.SnapshotID;
    request.To = chosen.SnapshotID;
    sides = versionName(previous) + QStringLiteral(" → ") + versionName(chosen);
  } else {
    diffView->ShowNote(QStringLiteral("这是此文件最早的版本，没有上一版本可比较。可选择“与当前文件”。"));
    return;
  }
  diffView->ShowNote(QStringLiteral("正在比较…"));
  // Copied because `history` may hold another file by the time the job ends.
  const std::string path = history.Path;
  const uint64_t round = ++compareRound;
  comparing = context.jobs.Run<Result<Comparison>>(
      this,
      [&service = context.service, request](const OperationControl& control) {
        // Runs off the UI thread, so it uses its own copy of the request and the service, and
        // touches no member of the dialog.
        return service.Compare(request, control);
      },
      [this, round, sides, path](Result<Comparison> compared) {
        if (round != compareRound) return;  // a later choice replaced this comparison
        if (!compared) {
          diffView->ShowNote(QStringLiteral("无法比较：") + errorSentence(compared.error()));
          context.service.AppendBackendLog("compare: " + compared.error().Message());
          return;
        }
        // Stays null when the comparison does not list this path. Otherwise it points into
        // `compared`, which lives only until this handler returns.
        const FileDifference* difference = nullptr;
        for (const FileDifference& file : compared->Files) {
          if (file.Path == path) difference = &file;
        }
        diffView->ShowDifference(sides, difference);
      });
}

// Returns the selected version if it holds content to restore, or warns under `title` and returns
// null. The pointer leads into history.Versions and dangles once showHistory replaces the history,
// so callers copy what they need later.
const FileVersion* FileHistoryDialog::requireStoredVersion(const QString& title) {
  const int row = versionTable->currentIndex().row();
  if (row < 0 || row >= static_cast<int>(history.Versions.size())) {
    Prompts::Warning(this, title, QStringLiteral("请先选择文件的一个版本。"));
    return nullptr;
  }
  const FileVersion& version = history.Versions[static_cast<size_t>(row)];
  if (version.Change == FileChange::kDeleted) {
    Prompts::Warning(this, title, QStringLiteral("此版本中文件已被删除，请选择一个包含该文件的版本。"));
    return nullptr;
  }
  return &version;
}

// Plans first, asks next and applies last: the question needs the target and the unsaved-work flag
// from the plan, and nothing is written back before the user agrees.
void FileHistoryDialog::restoreVersion() {
  const QString title = QStringLiteral("恢复此版本");
  const FileVersion* version = requireStoredVersion(title);
  if (version == nullptr) return;
  const std::string id = version->SnapshotID;
  const QString name = versionName(*version);  // the history may be read again meanwhile
  const std::optional<RestorePlan> plan = planRestoreBehindProgress(
      this, context, QStringLiteral("正在检查文件…"),
      RestoreRequest{.Project = project.Name, .SnapshotID = id, .Scope = RestoreScope::kOneFile,
                     .File = history.Path});
  if (!plan) return;
  const QString question = QStringLiteral("确定将以下文件恢复为%1的内容吗？\n%2")
                               .arg(name, toQString(plan->Target));
  if (!Prompts::Question(this, title, question + (plan->UnsavedWork ? kBeforeRestoreNote : QString()))) {
    return;
  }
  // The outcome is kept rather than tested at once, because the history and the project list are
  // refreshed in both cases; only the success log and message depend on it.
  const std::optional<RestoreOutcome> done = applyRestoreBehindProgress(this, context, *plan);
  // A version kept before the restore belongs to the history too, even when the restore failed.
  showHistory(history.Path);
  context.notices.ProjectsChanged();
  if (!done) return;
  context.notices.AppendLog(fmt::format("已恢复文件：{} -> {}（版本 {}）", project.Name, plan->Target, id));
  Prompts::Information(this, title, QStringLiteral("文件已恢复。"));
}

// Uses the same plan and apply steps as restoreVersion, but with a Destination, so the content
// goes to the chosen file instead of its original place.
void FileHistoryDialog::saveVersionAs() {
  const QString title = QStringLiteral("另存为");
  const FileVersion* version = requireStoredVersion(title);
  if (version == nullptr) return;
  const std::string id = version->SnapshotID;
  // The history path may include folders; only the last part is suggested, so src/a.txt offers
  // a.txt.
  const QString suggested = QFileInfo(toQString(history.Path)).fileName();
  const QString target = pickSaveFile(this, QStringLiteral("将此版本另存为"), suggested).trimmed();
  // An empty or blank target ends here, before anything is planned.
  if (target.isEmpty()) return;
  const std::optional<RestorePlan> plan = planRestoreBehindProgress(
      this, context, QStringLiteral("正在检查文件…"),
      RestoreRequest{.Project = project.Name, .SnapshotID = id, .Scope = RestoreScope::kOneFile,
                     .File = history.Path, .Destination = target.toStdString()});
  if (!plan) return;
  // A file inside the project folder is work of its own: it is kept first as a version too.
  if (plan->UnsavedWork &&
      !Prompts::Question(this, title, QStringLiteral("目标位于项目目录中：%1").arg(target) + kBeforeRestoreNote)) {
    return;
  }
  if (!applyRestoreBehindProgress(this, context, *plan)) return;
  context.notices.AppendLog(fmt::format("已另存文件：{} 版本 {} -> {}", history.Path, id, target.toStdString()));
  Prompts::Information(this, title, QStringLiteral("已保存到：\n%1").arg(target));
}

}  // namespace kestrova::gui
