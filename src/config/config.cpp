/*
 * Provides the starting settings and the search for a project by name.
 */
#include "config/config.h"

#include "base/text.h"
#include "config/defaults.h"

namespace kestrova {

Config Default() {
  Config cfg;
  cfg.BackupRoot = DefaultBackupRoot();
  cfg.DebounceSeconds = kDefaultDebounceSeconds;
  cfg.ScanIntervalSeconds = kDefaultScanIntervalSeconds;
  cfg.MinimizeToTrayOnClose = true;
  cfg.StartOnBoot = false;
  cfg.ResumeWatchingOnLaunch = true;
  return cfg;
}

ProjectConfig* Config::ProjectByName(std::string_view name) {
  // The returned pointer leads into Projects, so adding or removing projects can leave it
  // dangling.
  for (auto& project : Projects) {
    if (EqualFold(project.Name, name)) return &project;
  }
  return nullptr;
}

const ProjectConfig* Config::ProjectByName(std::string_view name) const {
  // The cast only shares the search, which modifies nothing.
  return const_cast<Config*>(this)->ProjectByName(name);
}

}  // namespace kestrova
