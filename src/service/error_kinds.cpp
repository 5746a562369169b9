/*
 * Sorts errors into the kinds a front end can word, and turns kinds into stable names and back.
 * KindOf first looks for a known identity, then falls back to the operating system's code, and
 * ends at kOther when neither tells anything. The name table serves both directions, so a kind
 * written with KindName is read back by KindNamed.
 */
#include "service/error_kinds.h"

#include <array>
#include <cerrno>
#include <utility>

#include "base/progress.h"
#include "platform/error_codes.h"
#include "service/update_check.h"

namespace kestrova {

// These are the single definitions of the objects the header declares. Their identity is what
// KindOf tests, so the texts play no part in choosing a kind.
const Error ErrRequired = Error::Sentinel("required");
const Error ErrInvalidName = Error::Sentinel("invalid name");
const Error ErrRelativePath = Error::Sentinel("relative path");
const Error ErrNotAFolder = Error::Sentinel("not a folder");
const Error ErrInBackupRoot = Error::Sentinel("in the backup root");
const Error ErrBackupPlace = Error::Sentinel("backup folder overlaps");
const Error ErrOverlapsProject = Error::Sentinel("overlaps a project");
const Error ErrFormatHeld = Error::Sentinel("format held");
const Error ErrUpdateHandOver = Error::Sentinel("update hand-over");
const Error ErrOutsideProject = Error::Sentinel("outside the project folder");

namespace {

// A new kind needs a row here and a larger array size; without the row KindName writes it as
// "other" and the kind is lost on reading back.
constexpr std::array<std::pair<ErrorKind, std::string_view>, 24> kNames{{
    {ErrorKind::kOther, "other"},
    {ErrorKind::kStopped, "stopped"},
    {ErrorKind::kBusy, "busy"},
    {ErrorKind::kNotFound, "not-found"},
    {ErrorKind::kAlreadyExists, "already-exists"},
    {ErrorKind::kNotEmpty, "not-empty"},
    {ErrorKind::kNoUpdateServer, "no-update-server"},
    {ErrorKind::kRequired, "required"},
    {ErrorKind::kInvalidName, "invalid-name"},
    {ErrorKind::kRelativePath, "relative-path"},
    {ErrorKind::kNotAFolder, "not-a-folder"},
    {ErrorKind::kInBackupRoot, "in-backup-root"},
    {ErrorKind::kBackupPlace, "backup-place"},
    {ErrorKind::kOverlapsProject, "overlaps-project"},
    {ErrorKind::kOutOfRange, "out-of-range"},
    {ErrorKind::kFormatHeld, "format-held"},
    {ErrorKind::kUpdateHandOver, "update-hand-over"},
    {ErrorKind::kOutsideProject, "outside-project"},
    {ErrorKind::kPermissionDenied, "permission-denied"},
    {ErrorKind::kNameTooLong, "name-too-long"},
    {ErrorKind::kPathBlocked, "path-blocked"},
    {ErrorKind::kNoSpace, "no-space"},
    {ErrorKind::kReadOnly, "read-only"},
    {ErrorKind::kMissing, "missing"},
}};

ErrorKind kindOfCode(std::error_code code) {
  // Tested before the mapping below, because the switch has no case for a quota error and would
  // give kOther.
  if (platform::IsQuotaExceeded(code)) return ErrorKind::kNoSpace;
  // A system's own code counts by the POSIX condition it stands for, where it has one.
  const std::error_condition condition = code.default_error_condition();
  // A code without a POSIX counterpart keeps its own category. Its number must not reach the
  // switch, where it could equal an unrelated errno value.
  if (condition.category() != std::generic_category()) return ErrorKind::kOther;
  switch (condition.value()) {
    case EACCES:
    case EPERM: return ErrorKind::kPermissionDenied;
    case ENAMETOOLONG: return ErrorKind::kNameTooLong;
    case ENOTDIR:
    case EISDIR:
    case EEXIST: return ErrorKind::kPathBlocked;
    case ENOSPC: return ErrorKind::kNoSpace;
    case EROFS: return ErrorKind::kReadOnly;
    // The system's "no such file" is kMissing; kNotFound is kept for errors that carry
    // ErrNotFound.
    case ENOENT: return ErrorKind::kMissing;
    default: return ErrorKind::kOther;
  }
}

}  // namespace

ErrorKind KindOf(const Error& error) {
  // Identities first: they say what the operation meant, a code only what the system saw.
  static const std::array<std::pair<const Error*, ErrorKind>, 17> kIdentities{{
      {&ErrStopped, ErrorKind::kStopped},
      {&ErrNoUpdateServer, ErrorKind::kNoUpdateServer},
      {&ErrRequired, ErrorKind::kRequired},
      {&ErrInvalidName, ErrorKind::kInvalidName},
      {&ErrRelativePath, ErrorKind::kRelativePath},
      {&ErrNotAFolder, ErrorKind::kNotAFolder},
      {&ErrInBackupRoot, ErrorKind::kInBackupRoot},
      {&ErrBackupPlace, ErrorKind::kBackupPlace},
      {&ErrOverlapsProject, ErrorKind::kOverlapsProject},
      {&ErrOutOfRange, ErrorKind::kOutOfRange},
      {&ErrFormatHeld, ErrorKind::kFormatHeld},
      {&ErrUpdateHandOver, ErrorKind::kUpdateHandOver},
      {&ErrOutsideProject, ErrorKind::kOutsideProject},
      {&ErrBusy, ErrorKind::kBusy},
      {&ErrNotFound, ErrorKind::kNotFound},
      {&ErrAlreadyExists, ErrorKind::kAlreadyExists},
      {&ErrNotEmpty, ErrorKind::kNotEmpty},
  }};
  // The first match wins, so an error whose chain holds both ErrBackupPlace and ErrAlreadyExists
  // is kBackupPlace. The array size must equal the number of rows: a spare slot would hold a null
  // pointer, which this loop would dereference.
  for (const auto& [identity, kind] : kIdentities) {
    if (error.Is(*identity)) return kind;
  }
  // A code of zero converts to false, so an error without a system code goes on to kOther.
  if (const std::error_code code = error.Code()) return kindOfCode(code);
  return ErrorKind::kOther;
}

std::string_view KindName(ErrorKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return "other";
}

// Names already kept in files depend on this table: after renaming an entry, the old name would be
// read as kOther.
ErrorKind KindNamed(std::string_view name) {
  for (const auto& [kind, n] : kNames) {
    if (n == name) return kind;
  }
  return ErrorKind::kOther;
}

}  // namespace kestrova
