#pragma once
// A project's compiled scanning rules, built afresh for each operation.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/config.h"

namespace kestrova {

struct Rules {
  std::string Name;
  std::string Root;
  std::string BackupDir;
  std::unordered_set<std::string> IncludeExt;
  std::unordered_set<std::string> ExcludeDirs;
  std::vector<std::string> ExcludeDirGlobs;
  std::vector<std::string> ExcludeFileGlobs;
  int64_t MaxFileBytes = 0;
  bool FollowSymlinks = false;
  int64_t KeepRecent = 0;
  int64_t DebounceSeconds = 0;
  int64_t ScanIntervalSecs = 0;

  // Whether a folder with this base name is skipped with everything below it.
  bool ShouldExcludeDir(std::string_view name) const;
};

Rules FromConfig(const ProjectConfig& cfg);

}  // namespace kestrova
