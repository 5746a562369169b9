/*
 * Runs service work as a job while a nested event loop holds the caller, and turns progress
 * reports into the dialog's text. Run keeps the newest report in a local: describeProgress makes
 * the label from it and, after a cancel, stoppedText makes the closing message from it. The
 * completion callback stores the status and ends the loop. The callbacks hold Run's locals by
 * reference, so Run must not return before completion has been delivered.
 */
#include "gui/dialogs/operation_dialog.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <optional>

#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

constexpr int kShowAfterMs = 400;
constexpr int kScale = 1000;  // the bar's resolution

// Counts 1024 * 1024 bytes to the megabyte and keeps one decimal: 1572864 bytes give "1.5".
QString megabytes(uint64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

}  // namespace

const Error ErrCancelled = Error::Sentinel("cancelled");

// Phases that leave the same state behind share a sentence; only a restore quotes its file counts.
// Waiting, or no report at all, falls through to the last sentence because no working phase had
// been reported.
QString stoppedText(const Progress& last) {
  switch (last.phase) {
    case ProgressPhase::kRestore:
      return QStringLiteral("已取消：已恢复 %1/%2 个文件，其余未改动。")
          .arg(last.filesDone)
          .arg(last.filesTotal);
    case ProgressPhase::kScan:
    case ProgressPhase::kStore:
      return QStringLiteral("已取消：没有保存新版本，项目文件未改动。");
    case ProgressPhase::kCompare:
    case ProgressPhase::kPreview:
      return QStringLiteral("已取消：没有改动任何文件。");
    case ProgressPhase::kMove:
      return QStringLiteral("已取消：已移动完的备份留在新位置，其余保持原位，配置与之一致。");
    case ProgressPhase::kReadSnapshots:
    case ProgressPhase::kRemoveOrphans:
      return QStringLiteral("已取消：已删除的版本不再恢复，其余版本保持不变。");
    case ProgressPhase::kVerifySnapshots:
    case ProgressPhase::kVerifyBlobs:
      return QStringLiteral("已取消：校验未完成，备份没有任何改动。");
    case ProgressPhase::kMigrateSnapshots:
    case ProgressPhase::kMigrateBlobs:
      return QStringLiteral("已取消：备份保持原来的存储格式。");
    case ProgressPhase::kWaiting:
    case ProgressPhase::kNone:
      break;
  }
  return QStringLiteral("已取消：没有做任何改动。");
}

QString phaseText(const Progress& progress) {
  switch (progress.phase) {
    case ProgressPhase::kNone: return {};
    case ProgressPhase::kScan: return QStringLiteral("正在扫描文件");
    case ProgressPhase::kStore: return QStringLiteral("正在保存文件内容");
    case ProgressPhase::kCompare: return QStringLiteral("正在比较文件");
    case ProgressPhase::kPreview: return QStringLiteral("正在预览");
    case ProgressPhase::kRestore: return QStringLiteral("正在恢复文件");
    case ProgressPhase::kMove: return QStringLiteral("正在移动备份");
    case ProgressPhase::kReadSnapshots: return QStringLiteral("正在读取版本");
    case ProgressPhase::kRemoveOrphans: return QStringLiteral("正在清理不再需要的内容");
    case ProgressPhase::kVerifySnapshots: return QStringLiteral("正在检查版本");
    case ProgressPhase::kVerifyBlobs: return QStringLiteral("正在检查文件内容");
    case ProgressPhase::kMigrateSnapshots: return QStringLiteral("正在转换版本");
    case ProgressPhase::kMigrateBlobs: return QStringLiteral("正在转换文件内容");
    case ProgressPhase::kWaiting:
      return QStringLiteral("正在等待项目 %1 的其他操作结束").arg(toQString(progress.subject));
  }
  return {};
}

// A count without a total is shown alone, and a count of zero without a total is left out: 12
// files done, no file total and 1572864 of 3145728 bytes give "已处理 12 个文件，1.5/3.0 MB" under the
// phase.
QString describeProgress(const Progress& progress) {
  QString text = phaseText(progress);
  if (progress.filesTotal > 0) {
    text += QStringLiteral("\n已处理 %1/%2 个文件").arg(progress.filesDone).arg(progress.filesTotal);
  } else if (progress.filesDone > 0) {
    text += QStringLiteral("\n已处理 %1 个文件").arg(progress.filesDone);
  }
  if (progress.bytesTotal > 0) {
    text += QStringLiteral("，%1/%2 MB").arg(megabytes(progress.bytesDone), megabytes(progress.bytesTotal));
  } else if (progress.bytesDone > 0) {
    text += QStringLiteral("，%1 MB").arg(megabytes(progress.bytesDone));
  }
  return text;
}

Status OperationDialog::Run(QWidget* parent, Jobs& jobs, const QString& title,
                            const Work& work, bool cancellable) {
  QProgressDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(title);
  dialog.setRange(0, 0);  // busy until the first report with a total
  dialog.setMinimumDuration(kShowAfterMs);
  dialog.setWindowModality(Qt::WindowModal);
  // By default a progress dialog resets and hides when its value reaches the maximum. One phase
  // may fill the bar while the job goes on, so both are turned off.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  if (cancellable) {
    // Enter must not stop the work: the button is never the default one.
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setAutoDefault(false);
    cancel->setDefault(false);
    dialog.setCancelButton(cancel);
  } else {
    dialog.setCancelButton(nullptr);
  }

  QEventLoop loop;
  std::optional<Status> result;
  Progress last;
  const JobHandle job = jobs.Run<Status>(
      &dialog, work,
      [&loop, &result](Status status) {
        result = std::move(status);
        loop.quit();
      },
      [&dialog, &last](const Progress& progress) {
        // Recorded before the cancel check, so that stoppedText sees reports that arrive after the
        // button was pressed; those no longer replace the cancelling label.
        last = progress;
        if (dialog.wasCanceled()) return;
        dialog.setLabelText(describeProgress(progress));
        // Bytes drive the bar when their total is known, files otherwise. Scaling to 1000 steps
        // keeps large byte counts within the bar's int: 3145728 of 12582912 bytes give 250. The
        // minimum holds the bar at 1000 if more is done than was announced.
        const uint64_t done = progress.bytesTotal ? progress.bytesDone : progress.filesDone;
        const uint64_t total = progress.bytesTotal ? progress.bytesTotal : progress.filesTotal;
        if (total > 0) {
          dialog.setRange(0, kScale);
          dialog.setValue(static_cast<int>(std::min<uint64_t>(done, total) * kScale / total));
        }
      });
  // Cancelling only requests the stop; the loop keeps running until the job delivers its status.
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, &job] {
    job.Cancel();
    dialog.setLabelText(QStringLiteral("正在取消…"));
  });
  dialog.setValue(0);  // starts the minimum-duration clock
  // Quitting a loop that is not yet running has no effect, so entering it with the result already
  // here would wait forever.
  if (!result) loop.exec();
  // A cancel pressed too late does not hide a success, and a different failure keeps its own
  // error.
  if (!*result && result->error().Is(ErrStopped) && dialog.wasCanceled()) {
    return Fail(Error::Of(ErrCancelled, stoppedText(last).toStdString()));
  }
  return std::move(*result);
}

}  // namespace kestrova::gui
