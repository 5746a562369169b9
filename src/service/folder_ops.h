#pragma once
// Text-list and folder helpers of project management and settings: moving a backup folder,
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

// Moves a folder to `target`, which must be missing or empty: a rename, or a copy of the
// whole tree followed by removing the source when a rename is impossible (another file
// system). A missing source just creates an empty target. A copy counts files and bytes on
// `meter`; stopped there, it removes what it copied and leaves the source as it was.
Status moveDir(const std::string& source, const std::string& target,
               ProgressMeter* meter = nullptr);

// moveDir holding the project lock of `source`, so no snapshot or retention run of this or
// another process writes into the folder while it moves. The lock file moves with the folder:
// whoever waited for it finds the old place gone and asks the configuration again, which the
// caller, holding the BackupMoveLock until it has saved the new place, answers only then.
// Waiting for the lock reports "waiting for <project>" and ends with ErrBusy on a stop request.
Status moveBackupDir(const std::string& source, const std::string& target,
                     const OperationControl& control = {}, std::string_view project = {});

// Renames `folder` into `trash` as "<folder name of project>-<ns since 1970>-<index>"; the
// empty path when the folder does not exist (or vanished meanwhile).
Result<std::string> stageBackupDirForDeletion(const std::string& trash,
                                              std::string_view projectName,
                                              const std::string& folder, int index);

}  // namespace kestrova
