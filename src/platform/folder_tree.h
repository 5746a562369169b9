#pragma once
// Whole folders and files handled through the platform's calls: making a path absolute,
// whether a folder holds anything, copying a file or a tree, and the bytes below a folder.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova::platform {

// `path` made absolute against the current folder, and cleaned.
Result<std::string> AbsPath(const std::string& path);

// Whether `path` holds anything: false when missing, true for a non-folder or a folder with
// at least one entry.
Result<bool> HasEntries(const std::string& path);

// Copies the bytes of one file, creating or truncating the target (0666 before the umask).
Status CopyFile(const std::string& source, const std::string& target,
                ProgressMeter* meter = nullptr);

// Recreates the tree below `source` at `target` (created when missing), counting files and
// bytes on `meter`; stopped there, it ends with ErrStopped and leaves what it copied.
Status CopyTree(const std::string& source, const std::string& target,
                ProgressMeter* meter = nullptr);

// The bytes of the regular files below `folder` (links not followed); 0 when it is missing.
Result<uint64_t> TreeBytes(const std::string& folder);

}  // namespace kestrova::platform
