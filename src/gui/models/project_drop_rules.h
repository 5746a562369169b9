#pragma once
// The rules that turn a folder dropped onto the project list into a new project: its name,
// and the folders that cannot become one.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "config/config.h"

namespace kestrova::gui {

// `base` trimmed ("新项目" when blank), or the first of "<base>-2", "<base>-3", … that no
// project of `cfg` carries (names compare without regard to case).
std::string uniqueProjectName(const Config& cfg, std::string_view base);

// Whether `folder` is the backup root, lies inside it or holds it: a project there would back
// up its own backups.
bool overlapsBackupRoot(std::string_view folder, std::string_view backupRoot);

// The bytes of the regular files below `folder` (links not followed); 0 when it is missing.
Result<uint64_t> folderBytes(const std::string& folder);

}  // namespace kestrova::gui
