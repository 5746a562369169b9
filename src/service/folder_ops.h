#pragma once
// Text-list and folder helpers of project management and settings: copying a folder,
// staging one for deletion, comparing and de-duplicating paths.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova {

// Each item trimmed; blank items dropped; order and duplicates kept.
std::vector<std::string> cleanStrings(const std::vector<std::string>& items);

// Each item trimmed and cleaned; blanks and repeats dropped, first order kept. Paths are
// compared with their letter case: on this platform another case is another folder.
std::vector<std::string> uniqueNonEmptyPaths(const std::vector<std::string>& paths);

// Both non-blank and the same after trimming and cleaning (letter case counts, as above).
bool samePath(std::string_view a, std::string_view b);

// `path` made absolute against the current folder, and cleaned.
Result<std::string> absPath(const std::string& path);

// Whether `path` holds anything: false when missing, true for a non-folder or a folder with
// at least one entry.
Result<bool> dirHasEntries(const std::string& path);

// Copies the bytes of one file, creating or truncating the target (0666 before the umask).
Status copyFile(const std::string& source, const std::string& target,
                ProgressMeter* meter = nullptr);

// Recreates the tree below `source` at `target` (created when missing), counting files and
// bytes on `meter`; stopped there, it ends with ErrStopped and leaves what it copied.
Status copyTree(const std::string& source, const std::string& target,
                ProgressMeter* meter = nullptr);

// Renames `folder` into `trash` as "<folder name of project>-<ns since 1970>-<index>"; the
// empty path when the folder does not exist (or vanished meanwhile).
Result<std::string> stageBackupDirForDeletion(const std::string& trash,
                                              std::string_view projectName,
                                              const std::string& folder, int index);

}  // namespace kestrova
