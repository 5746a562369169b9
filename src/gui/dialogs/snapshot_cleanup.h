#pragma once
// A project's snapshot cleanup as the window and the snapshots dialog carry it out: the
// choice, the work behind a progress dialog, and the report.

#include <cstdint>
#include <optional>
#include <string>

#include "gui/dialogs/dialog_context.h"

class QWidget;

namespace kestrova::gui {

struct CleanupOutcome {
  int keep = 0;  // 0: every snapshot was removed
  int64_t removed = 0;
};

// Asks how many snapshots to keep and removes the others; nothing when the user cancelled or
// the cleanup failed (the error has been shown).
std::optional<CleanupOutcome> runSnapshotCleanup(const DialogContext& context, QWidget* owner,
                                                 const std::string& projectName,
                                                 int totalSnapshots);

// The user-log line and the message box of a finished cleanup.
void reportSnapshotCleanup(const DialogContext& context, QWidget* owner,
                           const std::string& projectName, const CleanupOutcome& outcome);

}  // namespace kestrova::gui
