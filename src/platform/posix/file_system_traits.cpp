/*
 * Answers questions about how the file system behaves with fixed values for POSIX systems; nothing
 * is probed at run time.
 */
#include "platform/file_system_traits.h"

namespace kestrova::platform {

bool EnforcesPermissionBits() { return true; }
bool CanCreateSymlinks() { return true; }
bool HasNamedPipesInFolders() { return true; }
bool CanRenameFoldersHoldingOpenFiles() { return true; }
bool FreesNamesOfOpenFiles() { return true; }

bool NamesMayBeAnyBytes() { return true; }

bool LimitsWholePathLength() { return true; }

}  // namespace kestrova::platform
