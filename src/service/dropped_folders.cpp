/*
 * Names a project made from a dropped folder and tells whether a folder collides with the backup
 * root.
 */
#include "service/dropped_folders.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"

namespace kestrova {

std::string uniqueProjectName(const Config& cfg, std::string_view base) {
  std::string name(TrimSpace(base));
  if (name.empty()) name = "新项目";
  if (cfg.ProjectByName(name) == nullptr) return name;
  // With "photos" and "photos-2" taken this returns "photos-3". It ends because the configuration
  // holds finitely many names.
  for (int suffix = 2;; ++suffix) {
    std::string candidate = fmt::format("{}-{}", name, suffix);
    if (cfg.ProjectByName(candidate) == nullptr) return candidate;
  }
}

bool overlapsBackupRoot(std::string_view folder, std::string_view backupRoot) {
  if (TrimSpace(folder).empty() || TrimSpace(backupRoot).empty()) return false;
  std::string rel;
  // Asked in both directions, since either folder may hold the other; the relative path itself is
  // not used.
  return path::RelativeBelow(TrimSpace(folder), TrimSpace(backupRoot), rel) ||
         path::RelativeBelow(TrimSpace(backupRoot), TrimSpace(folder), rel);
}

}  // namespace kestrova
