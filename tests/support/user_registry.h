#pragma once
// The current user's settings outside the file system (on Windows, the registry hive of the
// current user, where the start-on-boot entry lives), replaced for one test by a scratch copy
// so that a test never touches the real ones. Nothing to do on POSIX, where those settings
// are files below the isolated home folder.

namespace kestrova::testing {

// Whether the start-on-boot entry is a file below the home folder (POSIX), which a test can
// make unwritable; on Windows it is a registry value.
bool StartOnBootLivesInFiles();

void UseScratchUserRegistry();
void RestoreUserRegistry();

}  // namespace kestrova::testing
