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
  std::unordered_set<std::string> IncludeNames;  // lower case
  bool FollowGitignore = false;
  std::unordered_set<std::string> ExcludeDirs;
  std::vector<std::string> ExcludeDirGlobs;
  std::vector<std::string> ExcludeFileGlobs;
  int64_t MaxFileBytes = 0;
  bool FollowSymlinks = false;
  int64_t KeepRecent = 0;
  int64_t DebounceSeconds = 0;
  int64_t ScanIntervalSecs = 0;
  // The backup folder and the backup root when they lie inside Root, cleaned: backing up the
  // backups would make every snapshot a change that triggers the next.
  std::vector<std::string> SkipDirs;

  // Whether a folder with this base name is skipped with everything below it.
  bool ShouldExcludeDir(std::string_view name) const;
  // Whether the folder at this path (Root joined with its path below Root, as a walk of Root
  // gives it) is one of SkipDirs, never entered.
  bool IsSkippedDir(std::string_view path) const;
};

Rules FromConfig(const ProjectConfig& cfg);

}  // namespace kestrova
