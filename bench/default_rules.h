#pragma once
// The rules a project gets with the default lists and size limit, rooted at `root`.

#include <string>

#include "config/defaults.h"
#include "project/rules.h"

namespace kestrova::bench {

inline Rules DefaultRules(const std::string& root) {
  ProjectConfig cfg;
  cfg.Name = "bench";
  cfg.Root = root;
  cfg.IncludeExt = DefaultIncludeExts();
  cfg.ExcludeDirs = DefaultExcludeDirs();
  cfg.MaxFileMB = 50;
  return FromConfig(cfg);
}

}  // namespace kestrova::bench
