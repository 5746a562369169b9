#pragma once
// The file rules of a scan, prepared once per scan so that testing a file allocates nothing
// (unless git's ignore rules are asked).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "git/ignore_rules.h"
#include "project/rules.h"
#include "scan/selection.h"

namespace kestrova {

class FileSelector {
 public:
  // `git`: the ignore rules of the work tree the project lies in, when it follows them.
  FileSelector(const Rules& rules, const git::IgnoreRules* git);

  // Decides a file by the exclude patterns, then by git's rules when they are followed, else by
  // the name and extension lists; database files (`database`, from isDatabaseArtifact) pass
  // whatever the lists say. Size, kind and name checks are the scanner's.
  Result<SelectionReason> Classify(std::string_view relPath, std::string_view name, bool database);
  // Decides a folder below the root by its name, the skipped folders and git's rules.
  Result<SelectionReason> ClassifyFolder(std::string_view relPath, std::string_view name,
                                         std::string_view absPath);
  bool MatchesExcludeGlobs(std::string_view relPath, std::string_view name);
  // What the last decision rests on: the pattern, name or extension (as written in the rules).
  std::string LastDetail(SelectionReason reason, std::string_view name) const;

 private:
  const Rules& rules_;
  const git::IgnoreRules* git_;
  std::vector<std::string> loweredGlobs_;
  size_t matchedGlob_ = 0;
  std::string lowerName_;
  std::string lowerRelPath_;
  std::string lowerExt_;
};

// The ignore rules a scan of `rules` follows: none when the project does not follow them or
// lies in no git work tree.
Result<std::optional<git::IgnoreRules>> OpenIgnoreRules(const Rules& rules);

}  // namespace kestrova
