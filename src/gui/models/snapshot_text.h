#pragma once
// Texts of the snapshots dialog that need no widget: file rows, change-restore plans.

#include <cstdint>
#include <string>
#include <vector>

#include "service/service_types.h"
#include "service/service_types.h"

namespace kestrova::gui {

// One row of a snapshot's file list, all display texts.
struct snapshotFileRow {
  std::string RelPath;
  std::string Size;
  std::string ModTime;  // local time, YYYY-MM-DD hh:mm:ss
  std::string Hash;     // trimmed, at most its first 12 characters

  static snapshotFileRow FromFile(const SnapshotFile& file);
};

// "\r\n<label> <path>" for the first 40 paths, then one line for the rest.
void appendPreviewList(std::string& text, std::string_view label,
                       const std::vector<std::string>& paths);

// The counts of a change restore followed by its paths, as the confirmation shows them.
std::string formatSnapshotChangePlan(const SnapshotChangePlan& plan);

}  // namespace kestrova::gui
