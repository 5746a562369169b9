#pragma once
// The two steps of every restore the dialogs start, each behind a progress dialog: finding the
// plan, then carrying it out with the project folder's unsaved work kept first as a version.

#include <QString>
#include <optional>

#include "gui/dialogs/dialog_context.h"
#include "service/service_types.h"

class QWidget;

namespace kestrova::gui {

// Said before an in-place restore that first keeps the current files as a version.
extern const QString kBeforeRestoreNote;

// The plan of `request`; none (the error shown) when it fails.
std::optional<RestorePlan> planRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                     const QString& busyText,
                                                     const RestoreRequest& request);
// Carries the plan out; none (the error shown) when it fails.
std::optional<RestoreOutcome> applyRestoreBehindProgress(QWidget* owner, DialogContext& context,
                                                         const RestorePlan& plan);

}  // namespace kestrova::gui
