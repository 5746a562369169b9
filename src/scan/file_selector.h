#pragma once
// The file rules of a scan, prepared once per scan so that testing a file allocates nothing.

#include <string>
#include <string_view>
#include <vector>

#include "project/rules.h"

namespace kestrova {

class FileSelector {
 public:
  explicit FileSelector(const Rules& rules);

  // Whether a file is left out by the exclude patterns or the extension list; database files
  // (`database`, from isDatabaseArtifact) pass the extension list whatever it holds.
  bool Excluded(std::string_view relPath, std::string_view name, bool database);
  bool MatchesExcludeGlobs(std::string_view relPath, std::string_view name);

 private:
  const Rules& rules_;
  std::vector<std::string> loweredGlobs_;
  std::string lowerName_;
  std::string lowerRelPath_;
  std::string lowerExt_;
};

}  // namespace kestrova
