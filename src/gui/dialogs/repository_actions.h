#pragma once
// Checking a project's backups, and converting them to the other repository format: two
// flows of the project menu, each run behind a progress dialog.

#include <cstdint>
#include <string>

#include "gui/dialogs/dialog_context.h"

class QWidget;

namespace kestrova::gui {

// Verifies every version and stored content of the project `name` and says in a message box
// whether they are sound, or which versions are damaged (the details go to the backend log).
void VerifyProjectBackups(QWidget* owner, const DialogContext& context, const std::string& name);

// Asks first, then rewrites the project's backups from `format` into the other format.
void ConvertProjectFormat(QWidget* owner, const DialogContext& context, const std::string& name,
                          int64_t format);

}  // namespace kestrova::gui
