/*
 * Extends a loaded project's lists by appending the current defaults and letting the normaliser
 * drop repeats and sort. Running it again changes nothing.
 */
#include "config/migrate.h"

#include "config/defaults.h"
#include "config/lists.h"

namespace kestrova {
namespace {

std::vector<std::string> concat(std::vector<std::string> list,
                                const std::vector<std::string>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

}  // namespace

void migrateLoadedConfig(Config& cfg) {
  for (auto& project : cfg.Projects) {
    // Each list is judged by itself: a project that removed ".git" from its excluded folders can
    // still gain extensions.
    if (containsAllExts(project.IncludeExt, legacyDefaultIncludeExts())) {
      project.IncludeExt = normalizeExts(concat(project.IncludeExt, defaultIncludeExts()));
    }
    if (containsAllNames(project.ExcludeDirs, legacyDefaultExcludeDirs())) {
      project.ExcludeDirs = normalizeNames(concat(project.ExcludeDirs, defaultExcludeDirs()));
    }
  }
}

}  // namespace kestrova
