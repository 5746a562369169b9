#pragma once
// Long service work run off the UI thread behind a modal progress dialog: the window keeps
// repainting, the dialog shows files and bytes as the service reports them, and its cancel
// button requests a stop that the service honours at its next safe point.

#include <QString>
#include <functional>

#include "base/error.h"
#include "base/progress.h"

class QWidget;

namespace kestrova::gui {

class OperationDialog {
 public:
  using Work = std::function<Status(const OperationControl&)>;

  // Runs `work` on a worker thread and returns its status once it has ended. The dialog appears
  // only when the work lasts longer than a moment; without `cancellable` it has no cancel button.
  static Status Run(QWidget* parent, const QString& title, const Work& work,
                    bool cancellable = true);
};

// A phase in the window's words ("正在恢复文件").
QString phaseText(const Progress& progress);
// The phase, then "已处理 12/40 个文件，3.2/10.0 MB" and the like, for a progress report.
QString describeProgress(const Progress& progress);

}  // namespace kestrova::gui
