#include "project/rules.h"

#include <algorithm>

#include "base/glob.h"
#include "platform/path.h"
#include "base/text.h"
#include "config/config.h"
#include "config/defaults.h"

namespace kestrova {
namespace {

bool hasGlobMeta(std::string_view entry) {
  return entry.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

Rules FromConfig(const ProjectConfig& cfg) {
  Rules rules;
  rules.Name = cfg.Name;
  rules.Root = path::Clean(cfg.Root);
  rules.BackupDir = path::Clean(cfg.BackupDir);
  for (const auto& ext : cfg.IncludeExt) rules.IncludeExt.insert(ToLower(ext));
  for (const auto& name : cfg.IncludeNames.value_or(defaultIncludeNames())) {
    rules.IncludeNames.insert(ToLower(TrimSpace(name)));
  }
  rules.FollowGitignore = cfg.FollowGitignore;
  for (const auto& entry : cfg.ExcludeDirs) {
    std::string name = ToLower(TrimSpace(entry));
    if (name.empty()) continue;
    if (hasGlobMeta(name)) {
      rules.ExcludeDirGlobs.push_back(std::move(name));
    } else {
      rules.ExcludeDirs.insert(std::move(name));
    }
  }
  rules.ExcludeFileGlobs = cfg.ExcludeFileGlobs;
  // A record that skipped validation still never wraps around to a negative limit.
  rules.MaxFileBytes = std::min(cfg.MaxFileMB, kMaxFileMBLimit) << 20;
  rules.FollowSymlinks = cfg.FollowSymlinks;
  rules.KeepRecent = cfg.KeepRecent;
  rules.DebounceSeconds = cfg.DebounceSeconds;
  rules.ScanIntervalSecs = cfg.ScanIntervalSecs;
  // The program's runtime state and logs change with every attempt: inside a project (one at
  // the home folder) they would make each attempt find a change and watch itself write.
  const std::string stateDir = StateDir().value_or(std::string());
  const std::string logsDir = LogsDir().value_or(std::string());
  for (const std::string& backups : {cfg.BackupDir, cfg.BackupRoot, stateDir, logsDir}) {
    std::string rel;
    if (backups.empty() || !path::RelativeBelow(rules.Root, backups, rel) || rel == ".") continue;
    std::string skipped = path::Join(rules.Root, rel);
    if (std::find(rules.SkipDirs.begin(), rules.SkipDirs.end(), skipped) == rules.SkipDirs.end()) {
      rules.SkipDirs.push_back(std::move(skipped));
    }
  }
  return rules;
}

bool Rules::IsSkippedDir(std::string_view folder) const {
  // Letter case aside where the system ignores it: the walk spells names as the disk does.
  return std::any_of(SkipDirs.begin(), SkipDirs.end(),
                     [&](const std::string& skipped) { return path::rules::SameName(skipped, folder); });
}

bool Rules::ShouldExcludeDir(std::string_view name) const {
  const std::string folded = ToLower(TrimSpace(name));
  if (folded.empty()) return false;
  if (ExcludeDirs.contains(folded)) return true;
  for (const auto& pattern : ExcludeDirGlobs) {
    if (GlobMatch(pattern, folded)) return true;
  }
  return false;
}

}  // namespace kestrova
