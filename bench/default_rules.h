#pragma once
// A project with the default lists and size limit, rooted at `root`, and its rules.

#include <string>

#include "config/defaults.h"
#include "project/rules.h"

namespace kestrova::bench {

inline ProjectConfig DefaultProject(const std::string& root, const std::string& backupDir = "") {
  ProjectConfig cfg;
  cfg.Name = "bench";
  cfg.Root = root;
  cfg.BackupDir = backupDir;
  cfg.IncludeExt = DefaultIncludeExts();
  cfg.ExcludeDirs = DefaultExcludeDirs();
  cfg.MaxFileMB = 50;
  return cfg;
}

inline Rules DefaultRules(const std::string& root) { return FromConfig(DefaultProject(root)); }

}  // namespace kestrova::bench
