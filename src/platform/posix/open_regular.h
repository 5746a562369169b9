#pragma once
#include <string>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova::platform {

// Opens `name` below the folder `dirFd` (AT_FDCWD: the working folder) for reading what must
// be a regular file, with `extraFlags` (O_NOFOLLOW, say) added. Does not wait on a pipe or
// device found in its place; anything but a regular file fails with ErrNotRegularFile.
// `path` names the file in errors.
Result<File> OpenRegularAt(int dirFd, const char* name, int extraFlags, const std::string& path);

}  // namespace kestrova::platform
