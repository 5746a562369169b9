#pragma once
// A project's snapshot cleanup as the window and the snapshots dialog carry it out: the
// choice, the work behind a progress dialog, and the report.

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class uiMainWindow;

struct CleanupOutcome {
  int keep = 0;  // 0: every snapshot was removed
  int64_t removed = 0;
};

// Asks how many snapshots to keep and removes the others; nothing when the user cancelled or
// the cleanup failed (the window has shown the error).
std::optional<CleanupOutcome> runSnapshotCleanup(uiMainWindow& window, Service& service,
                                                 QWidget* owner, const std::string& projectName,
                                                 int totalSnapshots);

// The user-log line and the message box of a finished cleanup.
void reportSnapshotCleanup(uiMainWindow& window, QWidget* owner, const std::string& projectName,
                           const CleanupOutcome& outcome);

}  // namespace kestrova::gui
