#pragma once
// Long service work run as a job behind a modal progress dialog: the window keeps repainting,
// the dialog shows files and bytes as the service reports them, and its cancel button requests
// a stop that the service honours at its next safe point.

#include <QString>
#include <functional>

#include "base/error.h"
#include "base/progress.h"
#include "gui/jobs/jobs.h"

class QWidget;

namespace kestrova::gui {

class OperationDialog {
 public:
  using Work = std::function<Status(const OperationControl&)>;

  // Runs `work` as a job of `jobs` and returns its status once it has ended; the dialog is
  // modal meanwhile, as every dialog's own loop is. It appears only when the work lasts longer
  // than a moment; without `cancellable` it has no cancel button. Work stopped by its cancel
  // button fails with ErrCancelled, whose message says in the window's words what was done.
  static Status Run(QWidget* parent, Jobs& jobs, const QString& title, const Work& work,
                    bool cancellable = true);
};

// An operation stopped with the progress dialog's cancel button; its message is the neutral
// sentence to show.
extern const Error ErrCancelled;

// What a stopped operation did and left, from its last progress report
// ("已取消：已恢复 9975/20000 个文件，其余未改动").
QString stoppedText(const Progress& last);

// A phase in the window's words ("正在恢复文件"); the one place the window names phases.
QString phaseText(const Progress& progress);
// The phase, then "已处理 12/40 个文件，3.2/10.0 MB" and the like, for a progress report.
QString describeProgress(const Progress& progress);

}  // namespace kestrova::gui
