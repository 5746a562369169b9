#pragma once
// The trash folder where the backups of a deleted project wait for their removal.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

// Renames `folder` into `trash` as "<folder name of project>-<ns since 1970>-<index>"; the
// empty path when the folder does not exist (or vanished meanwhile).
Result<std::string> stageBackupDirForDeletion(const std::string& trash,
                                              std::string_view projectName,
                                              const std::string& folder, int index);

}  // namespace kestrova
