/*
 * Maps service values to display text without keeping any state. Each enum switch covers its named
 * values and falls back to an empty string for any other, and the line count hands non-text
 * differences to contentKindNote, so the two agree on the wording.
 */
#include "gui/models/file_history_text.h"

#include <QStringList>

namespace kestrova::gui {
namespace {

// A shorter commit id is shown whole, since substr stops at the end of the string.
constexpr int kShortCommit = 7;

}  // namespace

QString fileChangeText(FileChange change) {
  switch (change) {
    case FileChange::kAdded: return QStringLiteral("新增");
    case FileChange::kChanged: return QStringLiteral("修改");
    case FileChange::kDeleted: return QStringLiteral("删除");
    case FileChange::kRecreated: return QStringLiteral("重新创建");
  }
  return {};
}

QString gitContextText(const std::optional<GitContext>& git) {
  if (!git) return {};
  QStringList parts;
  // An empty branch name stands for a detached HEAD and an empty commit for a repository without
  // commits, so these two parts are there whenever a context is; the uncommitted count joins them
  // only above zero.
  parts << (git->Branch.empty() ? QStringLiteral("分离 HEAD") : QString::fromStdString(git->Branch));
  parts << (git->Head.empty() ? QStringLiteral("尚无提交")
                              : QString::fromStdString(git->Head.substr(0, kShortCommit)));
  if (git->Uncommitted > 0) parts << QStringLiteral("%1 个未提交").arg(git->Uncommitted);
  return parts.join(QStringLiteral(" · "));
}

QString foundFileState(const FoundFile& file) {
  return file.ExistsNow ? QStringLiteral("存在") : QStringLiteral("已删除");
}

QString contentKindNote(const FileDifference& difference) {
  switch (difference.Content) {
    case ContentKind::kText: return {};
    case ContentKind::kBinary: return QStringLiteral("二进制文件，无法逐行比较");
    // Integer division, so the limit is shown in whole megabytes, rounded down.
    case ContentKind::kTooLarge: return QStringLiteral("文件超过 %1 MB，只比较了内容摘要").arg(kMaxLineDiffBytes / (1024 * 1024));
  }
  return {};
}

QString lineCountText(const FileDifference& difference) {
  // Without this, a binary file would read "+0 / -0", as if nothing had changed.
  if (difference.Content != ContentKind::kText) return contentKindNote(difference);
  int64_t added = 0;
  int64_t removed = 0;
  for (const DiffHunk& hunk : difference.Hunks) {
    for (const DiffLine& line : hunk.Lines) {
      // Each comparison adds 1 or 0. Lines with origins ' ', '+', '+' and '-' give "+2 / -1"; the
      // context line counts for neither side.
      added += line.Origin == '+';
      removed += line.Origin == '-';
    }
  }
  return QStringLiteral("+%1 / -%2").arg(added).arg(removed);
}

QString encodingName(TextEncoding encoding) {
  return encoding == TextEncoding::kGb18030 ? QStringLiteral("GB18030") : QStringLiteral("UTF-8");
}

}  // namespace kestrova::gui
