#pragma once
// What a project's rules would take from its folder, found by one scan that writes nothing:
// totals, the files left out grouped by reason and extension, and the largest files taken.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "project/rules.h"
#include "scan/selection.h"

namespace kestrova {

struct RulesPreview {
  struct Group {
    SelectionReason Reason = SelectionReason::kExtensionNotSelected;
    // Files: their extension ("" for none). Folders not entered: the folder's name.
    std::string Key;
    // The rule of the group's first member (an ignore rule, a pattern), when it has one.
    std::string Detail;
    int64_t Files = 0;
    int64_t Bytes = 0;
    int64_t Folders = 0;
  };
  struct File {
    std::string RelPath;
    int64_t Size = 0;
  };

  static constexpr size_t kShownGroups = 10;
  static constexpr size_t kShownLargest = 10;

  int64_t SelectedFiles = 0;
  int64_t SelectedBytes = 0;
  int64_t SkippedFiles = 0;
  int64_t SkippedBytes = 0;
  int64_t SkippedFolders = 0;
  // The largest groups first (folders not entered count as large as their number).
  std::vector<Group> SkippedGroups;
  std::vector<File> LargestSelected;
  // Selected files that look like secrets.
  std::vector<std::string> PossibleSecrets;
  // Whether git's rules decided (the project follows them and lies in a work tree).
  bool FollowsGit = false;
};

Result<RulesPreview> PreviewRules(const Rules& rules);

}  // namespace kestrova
