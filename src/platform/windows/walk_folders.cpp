/*
 * The Windows side of a folder walk: opening the root, opening folders below it, listing them and
 * describing their entries. Below the root, each entry is opened by its name relative to the
 * handle of its parent folder, so the full path serves only for error messages. Links are opened
 * as themselves, except where TargetInfo asks for what they point to. Folder handles leave here as
 * plain NativeHandle values that no longer close themselves; CloseFolder ends them.
 */
#include "platform/walk_folders.h"

#include <windows.h>
#include <winternl.h>

#include "platform/dir_walk.h"
#include "platform/windows/file_info.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/open_below.h"
#include "platform/windows/os_error.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

using windows::OsError;

HANDLE HandleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Walked folders are shared for removal too: a scan must not keep the user from renaming or
// removing folders while it runs; a folder replaced meanwhile is noticed by its identity.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// With the reparse point flag a link is opened itself, not what it points to.
constexpr ULONG kExact = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

Result<FileInfo> InfoBelow(NativeHandle folder, std::string_view name, ULONG options,
                           std::string_view op, std::string_view path) {
  // Only attributes are asked for, so a file that another program holds open without sharing can
  // still be described.
  auto opened = windows::OpenBelow(HandleOf(folder), windows::Widen(name), FILE_READ_ATTRIBUTES,
                                   windows::kShareAll, FILE_OPEN, options);
  if (!opened) return Fail(OsError(opened.error(), op, path));
  return windows::InfoOf(opened->get(), path);
}

}  // namespace

Result<FileInfo> WalkEntry::Info() const {
  return InfoBelow(folderHandle_, name_, kExact, "lstat", absPath_);
}

Result<FileInfo> WalkEntry::TargetInfo() const {
  // Leaving out FILE_OPEN_REPARSE_POINT is what makes the system follow a link here.
  return InfoBelow(folderHandle_, name_, FILE_OPEN_FOR_BACKUP_INTENT, "stat", absPath_);
}

namespace walk {

Status ListFolder(NativeHandle folder, FolderListing& listing, std::string_view path) {
  const DWORD code = windows::ListFolder(
      HandleOf(folder), [&listing](std::wstring_view name, DWORD attributes, DWORD tag) {
        // The kind comes from the attributes and tag delivered with the name, so no entry is
        // opened to learn it.
        listing.Add(windows::Narrow(name), windows::KindOf(attributes, tag), true);
      });
  if (code != ERROR_SUCCESS) return Fail(OsError(code, "readdir", path));
  return Ok();
}

// Listings always say the kind.
Result<FileKind> KindBelow(NativeHandle folder, std::string_view name, std::string_view path) {
  TRY_ASSIGN(const FileInfo info, InfoBelow(folder, name, kExact, "lstat", path));
  return info.kind;
}

Result<NativeHandle> OpenFolderBelow(NativeHandle parent, std::string_view name,
                                     std::string_view path) {
  // FILE_DIRECTORY_FILE makes the open fail when the name now belongs to a plain file.
  auto opened = windows::OpenBelow(HandleOf(parent), windows::Widen(name), kFolderAccess,
                                   windows::kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE | kExact);
  if (!opened) return Fail(OsError(opened.error(), "open", path));
  TRY_ASSIGN(const FileInfo info, windows::InfoOf(opened->get(), path));
  // A link to a folder opened as itself: not followed, as O_NOFOLLOW refuses it.
  if (info.kind == FileKind::kSymlink) return Fail(OsError(ERROR_CANT_RESOLVE_FILENAME, "open", path));
  // Released only after the checks above have passed; from here on the caller must close it.
  return reinterpret_cast<NativeHandle>(opened->release());
}

void CloseFolder(NativeHandle folder) { CloseHandle(HandleOf(folder)); }

Result<FolderIdentity> IdentityOf(NativeHandle folder, std::string_view path) {
  TRY_ASSIGN(const windows::FileIdentity identity, windows::IdentityOf(HandleOf(folder), path));
  // The index tells folders apart only within one volume, so both parts are needed.
  return FolderIdentity{identity.volume, identity.index};
}

// Gives none, not an error, when the root exists but is not a folder; a missing root is an error
// from Lstat.
Result<std::optional<NativeHandle>> OpenRoot(const std::string& root) {
  TRY_ASSIGN(const FileInfo info, Lstat(root));
  if (!info.IsDir()) return std::optional<NativeHandle>();
  // The root has no parent handle to start from, so it is opened by path. CreateFileW opens a
  // folder only with FILE_FLAG_BACKUP_SEMANTICS.
  windows::OwnedHandle folder(CreateFileW(
      windows::SystemPath(root).c_str(), kFolderAccess, windows::kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.valid()) return Fail(windows::LastOsError("open", root));
  return std::optional<NativeHandle>(reinterpret_cast<NativeHandle>(folder.release()));
}

}  // namespace walk
}  // namespace kestrova::platform
