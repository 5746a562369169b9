// Files of a project's newest version that look like secrets, left out of its backups from the
// project list's menu: only after the person agreed to the patterns that do it.
#include <QStringList>

#include "base/text.h"
#include "gui/jobs/jobs.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/main_window.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

constexpr size_t kSecretsNamed = 10;  // lines of the question; the rest are counted

const QString kTitle = QStringLiteral("排除可能的密钥");

QString secretsQuestion(const std::string& project, const std::vector<std::string>& secrets) {
  QStringList lines;
  for (size_t i = 0; i < secrets.size() && i < kSecretsNamed; ++i) {
    lines << QStringLiteral("· ") + toQString(EscapeControls(secrets[i]));
  }
  if (secrets.size() > kSecretsNamed) {
    lines << QStringLiteral("· 另有 %1 个文件").arg(secrets.size() - kSecretsNamed);
  }
  return QStringLiteral("项目“%1”最新版本中的以下文件可能包含密钥，而备份不加密：\n%2\n\n"
                        "排除后，每个文件会作为一条规则加入项目的“排除文件模式”，以后不再备份；"
                        "已有版本中的副本不会删除。\n\n确定排除这些文件吗？")
      .arg(toQString(project), lines.join(QStringLiteral("\n")));
}

}  // namespace

void uiMainWindow::excludePossibleSecrets() {
  const projectRow* row = selectedRow();
  if (row == nullptr) {
    showProblem(QStringLiteral("请先选择一个项目。"));
    return;
  }
  const std::string name = row->Name;
  const std::vector<std::string> secrets = row->Health.PossibleSecrets;
  if (secrets.empty()) {
    Prompts::Information(this, kTitle,
                         QStringLiteral("项目“%1”的最新版本中没有发现可能包含密钥的文件。")
                             .arg(toQString(name)));
    return;
  }
  if (!Prompts::Question(this, kTitle, secretsQuestion(name, secrets))) return;
  jobs.Run<Result<std::vector<std::string>>>(
      this,
      [&service = service, name, secrets](const OperationControl&) {
        return service.ExcludeFiles(name, secrets);
      },
      [this, name](Result<std::vector<std::string>> added) {
        if (!added) {
          ShowError(added.error());
          refreshProjects();
          return;
        }
        if (!added->empty()) {
          AppendLog("已排除项目 " + name + " 中可能包含密钥的文件：" + Join(*added, "、"));
        }
        // A running watch takes the new patterns with its next run; the row loses the notice.
        requestWatchRestart();
      });
}

}  // namespace kestrova::gui
