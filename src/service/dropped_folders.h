#pragma once
// The rules that turn a folder dropped onto the project list into a new project: its name,
// and the folders that cannot become one.

#include <string>
#include <string_view>

#include "config/config.h"

namespace kestrova {

// `base` trimmed ("新项目" when blank), or the first of "<base>-2", "<base>-3", … that no
// project of `cfg` carries (names compare without regard to case).
std::string uniqueProjectName(const Config& cfg, std::string_view base);

// Whether `folder` is the backup root, lies inside it or holds it: a project there would back
// up its own backups.
bool overlapsBackupRoot(std::string_view folder, std::string_view backupRoot);

}  // namespace kestrova
