#pragma once
// What the file system of this system can do, for code and tests whose meaning depends on it.

namespace kestrova::platform {

// Whether files keep and enforce the permission bits of every kind of user (POSIX). Windows
// keeps only a read-only attribute: Chmod maps the owner's write bit to it and PermissionBits
// reports bits made up from it.
bool EnforcesPermissionBits();

// Whether this process can make symbolic links (Windows allows it only with developer mode or
// the privilege to; some systems not at all).
bool CanCreateSymlinks();

// Whether a named pipe can be an entry of a folder (POSIX mkfifo); Windows keeps its pipes
// apart from the file system.
bool HasNamedPipesInFolders();

// Whether a folder can be renamed while a file below it is held open (POSIX); NTFS refuses.
bool CanRenameFoldersHoldingOpenFiles();

// Whether removing or renaming over a file that is held open (shared for removal, as all our
// own open files are) frees its name at once (POSIX; Windows 10 and later on NTFS). Elsewhere
// the name stays taken until the last holder closes the file.
bool FreesNamesOfOpenFiles();

// Whether a file name may be any bytes but "/" and NUL (POSIX), so that names which are not
// UTF-8 exist; Windows names are UTF-16 and always read as UTF-8.
bool NamesMayBeAnyBytes();

// Whether a whole path handed to the system is limited in length (POSIX: PATH_MAX bytes), so
// that deeper files are reached only below an open folder. Windows takes "\\?\" paths of
// up to 32,767 characters.
bool LimitsWholePathLength();

}  // namespace kestrova::platform
