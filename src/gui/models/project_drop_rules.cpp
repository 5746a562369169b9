/*
 * Finds a free project name for a dropped folder, tells whether that folder and the backup root
 * overlap, and sums the size of its files. The functions share no state, and only the size walk
 * can return an error.
 */
#include "gui/models/project_drop_rules.h"

#include <fmt/format.h>

#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"

namespace kestrova::gui {

std::string uniqueProjectName(const Config& cfg, std::string_view base) {
  std::string name(TrimSpace(base));
  if (name.empty()) name = "新项目";
  if (cfg.ProjectByName(name) == nullptr) return name;
  // With "docs" and "docs-2" taken, the loop tries "docs-2" and then returns "docs-3".
  for (int suffix = 2;; ++suffix) {
    std::string candidate = fmt::format("{}-{}", name, suffix);
    if (cfg.ProjectByName(candidate) == nullptr) return candidate;
  }
}

bool overlapsBackupRoot(std::string_view folder, std::string_view backupRoot) {
  if (TrimSpace(folder).empty() || TrimSpace(backupRoot).empty()) return false;
  std::string rel;
  // Asked both ways round, since either folder may hold the other; the relative path itself is not
  // used.
  return path::RelativeBelow(TrimSpace(folder), TrimSpace(backupRoot), rel) ||
         path::RelativeBelow(TrimSpace(backupRoot), TrimSpace(folder), rel);
}

Result<uint64_t> folderBytes(const std::string& folder) {
  if (!platform::Exists(folder)) return uint64_t{0};
  TRY_ASSIGN(const std::vector<platform::DirEntry> entries, platform::ReadDir(folder));
  uint64_t total = 0;
  for (const platform::DirEntry& entry : entries) {
    const std::string child = path::Join(folder, entry.name);
    if (entry.kind == platform::FileKind::kDirectory) {
      // One unreadable subfolder fails the whole sum, unlike a file whose size cannot be read.
      TRY_ASSIGN(const uint64_t below, folderBytes(child));
      total += below;
    } else if (entry.kind == platform::FileKind::kRegular) {
      auto info = platform::Lstat(child);
      if (info) total += static_cast<uint64_t>(info->size);  // a file removed meanwhile counts 0
    }
  }
  return total;
}

}  // namespace kestrova::gui
