#pragma once
// The kinds of failure a front end words for its readers, recognised through an error's cause
// chain (its identity or its operating-system code), never by its text; and the kinds of the
// checks on what a person enters.

#include <string_view>

#include "base/error.h"
#include "config/config.h"

namespace kestrova {

// What a person entered that is refused.
extern const Error ErrRequired;         // a name or folder left blank
extern const Error ErrInvalidName;      // a project name with "/", "\" or ".."
extern const Error ErrRelativePath;     // a folder given relative to the working folder
extern const Error ErrNotAFolder;       // a project folder that is missing or no folder
extern const Error ErrInBackupRoot;     // a project folder at, inside or around the backup root
extern const Error ErrBackupPlace;      // a backup folder that would overlap a project's
extern const Error ErrOverlapsProject;  // a project folder at, inside or around another's
extern const Error ErrFormatHeld;       // a backup folder holding snapshots of another format
extern const Error ErrUpdateHandOver;   // the updater could not be prepared or started
extern const Error ErrOutsideProject;   // a file path that leaves the project folder

enum class ErrorKind {
  kOther,
  kStopped,
  kBusy,
  kNotFound,
  kAlreadyExists,
  kNotEmpty,
  kNoUpdateServer,
  kRequired,
  kInvalidName,
  kRelativePath,
  kNotAFolder,
  kInBackupRoot,
  kBackupPlace,
  kOverlapsProject,
  kOutOfRange,
  kFormatHeld,
  kUpdateHandOver,
  kOutsideProject,
  // From the operating system.
  kPermissionDenied,
  kNameTooLong,
  kPathBlocked,  // a file where a folder should be, or the reverse
  kNoSpace,
  kReadOnly,
  kMissing,
};

ErrorKind KindOf(const Error& error);
// A stable name for keeping a kind in a file ("permission-denied"), and back (kOther for a
// name not known).
std::string_view KindName(ErrorKind kind);
ErrorKind KindNamed(std::string_view name);

}  // namespace kestrova
