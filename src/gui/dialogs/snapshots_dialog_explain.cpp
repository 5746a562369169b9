// The file list's context menu: why a file of a version is backed up, answered by the rules and
// the folder as they are now (the version may have been taken under other rules).
#include <QMenu>
#include <QTableView>
#include <QSortFilterProxyModel>

#include "gui/dialogs/snapshots_dialog.h"
#include "gui/jobs/jobs.h"
#include "gui/models/snapshot_file_list_model.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/selection_text.h"
#include "service/project_selection.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

const QString kExplainTitle = QStringLiteral("为什么备份了这个文件？");

// The answer with the size limit of the rules that gave it.
struct FileExplanation {
  PathExplanation explanation;
  int64_t maxFileMB = 0;
};

Result<FileExplanation> explainNow(Service& service, const std::string& project,
                                   const std::string& relPath) {
  TRY_ASSIGN(const LoadedConfig loaded, service.LoadConfig());
  TRY_ASSIGN(const ProjectConfig configured, projectNamed(loaded.config, project));
  TRY_ASSIGN(std::vector<PathExplanation> answers, service.ExplainPaths(project, {relPath}));
  if (answers.size() != 1) return Fail(Error("explain file: one answer expected"));
  return FileExplanation{std::move(answers.front()), configured.MaxFileMB};
}

}  // namespace

void SnapshotsDialog::buildFileMenu() {
  fileMenu = new QMenu(this);
  QAction* explain = fileMenu->addAction(kExplainTitle);
  connect(explain, &QAction::triggered, this,
          [this] { explainFile(fileTable->currentIndex().row()); });
  fileTable->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fileTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = fileTable->indexAt(at);
    if (!index.isValid()) return;
    // The menu acts on the row clicked, which joins the selection when it was not in it.
    if (!fileTable->selectionModel()->isRowSelected(index.row(), {})) {
      fileTable->selectionModel()->select(
          index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    fileTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    fileMenu->popup(fileTable->viewport()->mapToGlobal(at));
  });
}

void SnapshotsDialog::explainFile(int row) {
  const std::vector<std::string> paths = pathsOfRows({row});
  if (row < 0 || paths.empty()) {
    Prompts::Warning(this, kExplainTitle, QStringLiteral("请先选择一个文件。"));
    return;
  }
  context.jobs.Run<Result<FileExplanation>>(
      this,
      [&service = context.service, name = project.Name, path = paths.front()](
          const OperationControl&) { return explainNow(service, name, path); },
      [this](Result<FileExplanation> answer) {
        if (!answer) {
          Prompts::Error(this, kExplainTitle, errorSentence(answer.error()),
                         toQString(answer.error().Message()));
          return;
        }
        QString text = explanationText(answer->explanation, answer->maxFileMB);
        const auto& decision = answer->explanation.Decision;
        if (!decision || !IsSelected(decision->Reason)) {
          text += QStringLiteral("\n\n以上按项目现在的规则和目录中现在的文件得出；"
                                 "这个版本备份它时的规则或文件可能不同。");
        }
        Prompts::Information(this, kExplainTitle, text);
      });
}

}  // namespace kestrova::gui
