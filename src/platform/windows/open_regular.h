#pragma once
#include <string>

#include "base/error.h"
#include "platform/file.h"
#include "platform/windows/owned_handle.h"

namespace kestrova::platform::windows {

// The open `handle` as a File when it is a regular file on a disk; a folder, pipe or device
// fails with ErrNotRegularFile. `path` names it.
Result<File> AdoptRegular(OwnedHandle handle, const std::string& path);

}  // namespace kestrova::platform::windows
