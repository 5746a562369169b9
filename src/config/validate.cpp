#include <fmt/format.h>

#include <unordered_set>

#include "base/text.h"
#include "config/config.h"

namespace kestrova {

Status ProjectConfig::Validate() const {
  if (Name.empty()) return Fail("name is required");
  if (Root.empty()) return Fail("root is required");
  if (IncludeExt.empty()) return Fail("include_ext is required");
  if (BackupDir.empty()) return Fail("backup_dir is required");
  return Ok();
}

Status Config::Validate() const {
  if (BackupRoot.empty()) return Fail("backup_root is required");
  std::unordered_set<std::string> seen;
  for (const auto& project : Projects) {
    TRY_WRAP(fmt::format("project {}", Quote(project.Name)), project.Validate());
    if (!seen.insert(ToLower(project.Name)).second) {
      return Fail(fmt::format("duplicate project name: {}", project.Name));
    }
  }
  return Ok();
}

}  // namespace kestrova
