#pragma once
// A service call that yields a value, run behind the progress dialog: the value, or none once
// the failure has been shown (a cancel included, in the dialog's words).

#include <QString>
#include <functional>
#include <optional>

#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/operation_dialog.h"

namespace kestrova::gui {

template <typename T>
std::optional<T> runForResult(QWidget* owner, DialogContext& context, const QString& busyText,
                              const std::function<Result<T>(const OperationControl&)>& call) {
  std::optional<T> value;
  const Status done = OperationDialog::Run(owner, context.jobs, busyText,
                                           [&](const OperationControl& control) -> Status {
    Result<T> result = call(control);
    if (!result) return Fail(result.error());
    value = std::move(*result);
    return Ok();
  });
  if (!done) {
    context.notices.ShowError(done.error());
    return std::nullopt;
  }
  return value;
}

}  // namespace kestrova::gui
