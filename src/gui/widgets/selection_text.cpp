/*
 * Builds display sentences from scan results. explanationText joins a path with its answer, which
 * comes from selectionSentence when there is a decision and from kindSentence when there is none;
 * possibleSecretsText lists file names for a warning. Names, paths and details pass through
 * EscapeControls before they are put into a sentence.
 */
#include "gui/widgets/selection_text.h"

#include <QStringList>

#include "base/text.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

// A row of the project list has room for a few names; the rest are counted.
constexpr size_t kNamedSecrets = 3;

}  // namespace

QString selectionSentence(const SelectionDecision& decision, int64_t maxFileMB) {
  // Control characters in a file name must not break the line they are shown in.
  const QString detail = toQString(EscapeControls(decision.Detail));
  // No default label, so that compilers that check enum switches can report a reason without a
  // sentence.
  switch (decision.Reason) {
    case SelectionReason::kName:
      return QStringLiteral("已选择：文件名 %1").arg(detail);
    case SelectionReason::kExtension:
      return QStringLiteral("已选择：扩展名 %1").arg(detail);
    case SelectionReason::kDatabase:
      return QStringLiteral("已选择：数据库文件");
    case SelectionReason::kGitTracked:
      return QStringLiteral("已选择：git 已跟踪");
    case SelectionReason::kGitNotIgnored:
      return QStringLiteral("已选择：git 未忽略");
    case SelectionReason::kFolder:
      return QStringLiteral("已进入：文件夹（其中的文件逐个判断）");
    case SelectionReason::kExcludedFolder:
      return QStringLiteral("已排除：文件夹 %1").arg(detail);
    case SelectionReason::kBackupFolder:
      return QStringLiteral("已排除：备份或程序自身的文件夹 %1").arg(detail);
    case SelectionReason::kPattern:
      return QStringLiteral("已排除：文件模式 %1").arg(detail);
    case SelectionReason::kExtensionNotSelected:
      // The detail is the extension here; a file without one needs its own wording, or empty
      // quotes would show.
      return detail.isEmpty() ? QStringLiteral("已排除：没有扩展名，文件名也未选择")
                              : QStringLiteral("已排除：扩展名 “%1” 未选择").arg(detail);
    case SelectionReason::kGitIgnored:
      return detail.isEmpty() ? QStringLiteral("已排除：git 已忽略")
                              : QStringLiteral("已排除：%1").arg(detail);
    case SelectionReason::kTooLarge:
      // maxFileMB matters for this reason only; the others ignore it.
      return QStringLiteral("已排除：大于 %1 MB").arg(maxFileMB);
    case SelectionReason::kLinkNotFollowed:
      return QStringLiteral("已排除：符号链接（未开启跟随符号链接）");
    case SelectionReason::kLinkLeadsNowhere:
      return QStringLiteral("已排除：符号链接没有指向普通文件");
    case SelectionReason::kSpecialFile:
      return QStringLiteral("已排除：不是普通文件");
    case SelectionReason::kInvalidName:
      return QStringLiteral("已排除：文件名不是有效的 UTF-8");
  }
  return QStringLiteral("已排除");
}

QString explanationText(const PathExplanation& explanation, int64_t maxFileMB) {
  // Without a decision the explanation carries a failure kind, so that kind's sentence stands in
  // for the reason.
  const QString answer = explanation.Decision
                             ? selectionSentence(*explanation.Decision, maxFileMB)
                             : kindSentence(KindNamed(explanation.ErrorKind));
  // Both go in at once, so a path containing %2 stays as it is.
  return QStringLiteral("%1 — %2").arg(toQString(EscapeControls(explanation.Path)), answer);
}

QString possibleSecretsText(const std::vector<std::string>& relPaths) {
  if (relPaths.empty()) return {};
  QStringList names;
  for (size_t i = 0; i < relPaths.size() && i < kNamedSecrets; ++i) {
    names << toQString(EscapeControls(relPaths[i]));
  }
  QString listed = names.join(QStringLiteral("、"));
  if (relPaths.size() > kNamedSecrets) {
    // The number is the total, not the remainder: five paths give three names and then 5.
    listed += QStringLiteral(" 等 %1 个文件").arg(relPaths.size());
  }
  return QStringLiteral("可能包含密钥：%1（备份不加密）").arg(listed);
}

}  // namespace kestrova::gui
