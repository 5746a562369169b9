#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <random>
#include <vector>

#include "platform/path.h"
#include "platform/dir_walk.h"
#include "platform/windows/file_info.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/in_use_retry.h"
#include "platform/windows/open_below.h"
#include "platform/windows/os_error.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/read_only.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {

using windows::LastOsError;
using windows::OsError;
using windows::OwnedHandle;
using windows::SystemPath;

namespace {

// Opens `path` for its metadata, a folder as well as a file; `followLinks` false opens a link
// itself.
Result<OwnedHandle> OpenForInfo(const std::string& path, bool followLinks, std::string_view op) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  OwnedHandle handle(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, windows::kShareAll,
                                 nullptr, OPEN_EXISTING, flags, nullptr));
  if (!handle.valid()) return Fail(LastOsError(op, path));
  return handle;
}

// A path as the system gives it, in the "/" form the rest of the program joins and splits.
std::string PortablePath(std::wstring_view wide) {
  std::string text = windows::Narrow(wide);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

bool IsMissing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The entry at `path` itself, opened to change its attributes.
OwnedHandle OpenAttributes(const std::wstring& path) {
  return OwnedHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 windows::kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Renames `from` over `to` with POSIX semantics: a target that others (we among them) hold open,
// shared for removal, is replaced all the same. Windows 10 offers it on NTFS; elsewhere the
// call is refused as unknown.
DWORD PosixRename(const std::wstring& from, const std::wstring& to) {
  const OwnedHandle source(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, windows::kShareAll,
                                       nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
  if (!source.valid()) return GetLastError();
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t), 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  constexpr DWORD kReplace = 0x1, kPosixSemantics = 0x2, kIgnoreReadOnly = 0x40;
  rename->Flags = kReplace | kPosixSemantics | kIgnoreReadOnly;
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), rename->FileName);
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  if (SetFileInformationByHandle(source.get(), kRenameInfoEx, rename,
                                 static_cast<DWORD>(buffer.size()))) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

bool Unsupported(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION;
}

DWORD MoveOver(const std::wstring& from, const std::wstring& to) {
  const DWORD code = windows::WithoutReadOnly(
      [&]() -> DWORD {
        const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
        return MoveFileExW(from.c_str(), to.c_str(), flags) ? ERROR_SUCCESS : GetLastError();
      },
      [&] { return OpenAttributes(to); });
  if (code != ERROR_ACCESS_DENIED) return code;
  // The target is open, shared for removal: only a POSIX rename replaces it now. It cannot
  // write through; the content it brings was flushed before.
  const DWORD posix = PosixRename(from, to);
  return Unsupported(posix) ? code : posix;
}

// Removes a file, an empty folder or a link itself.
DWORD RemoveEntry(const std::wstring& path) {
  const OwnedHandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, windows::kShareAll,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
  if (!entry.valid()) return GetLastError();
  // Where the system allows (NTFS since Windows 10), the name goes at once, as on POSIX, even
  // while other programs hold the file open; elsewhere it goes when the last of them closes it.
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                 FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
  constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  if (SetFileInformationByHandle(entry.get(), kDispositionInfoEx, &posix, sizeof posix)) {
    return ERROR_SUCCESS;
  }
  if (const DWORD code = GetLastError(); !Unsupported(code)) return code;
  return windows::WithoutReadOnly([&] { return windows::MarkForRemoval(entry.get()); },
                                  [&] { return OpenAttributes(path); });
}

// Flushes the volume that holds `path`: everything written to it reaches the disk. Needs
// administrator rights, and a volume the system can name; false when either is missing.
bool FlushVolume(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  wchar_t mountPoint[MAX_PATH + 1];
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(wide.c_str(), mountPoint, MAX_PATH) ||
      !GetVolumeNameForVolumeMountPointW(mountPoint, volume, MAX_PATH)) {
    return false;
  }
  std::wstring device(volume);
  if (device.ends_with(L'\\')) device.pop_back();  // the volume itself, not its root folder
  const OwnedHandle handle(CreateFileW(device.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  return handle.valid() && FlushFileBuffers(handle.get());
}

}  // namespace

Result<FileInfo> Stat(const std::string& path) {
  TRY_ASSIGN(const OwnedHandle handle, OpenForInfo(path, true, "stat"));
  return windows::InfoOf(handle.get(), path);
}

Result<FileInfo> Lstat(const std::string& path) {
  TRY_ASSIGN(const OwnedHandle handle, OpenForInfo(path, false, "lstat"));
  return windows::InfoOf(handle.get(), path);
}

Result<bool> SameFile(const std::string& a, const std::string& b) {
  // The identity of the file at the path; none when nothing is there.
  const auto identityOf = [](const std::string& path) -> Result<std::optional<windows::FileIdentity>> {
    auto handle = OpenForInfo(path, true, "stat");
    if (!handle) {
      if (handle.error().IsNotExist() || handle.error().Code() == std::errc::not_a_directory) {
        return std::nullopt;
      }
      return Fail(handle.error());
    }
    TRY_ASSIGN(const windows::FileIdentity identity, windows::IdentityOf(handle->get(), path));
    return identity;
  };
  TRY_ASSIGN(const auto first, identityOf(a));
  TRY_ASSIGN(const auto second, identityOf(b));
  return first && second && *first == *second;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::vector<DirEntry>> ReadDir(const std::string& path) {
  const OwnedHandle folder(CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY,
                                       windows::kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return Fail(LastOsError("open", path));
  std::vector<DirEntry> entries;
  const DWORD code = windows::ListFolder(
      folder.get(), [&](std::wstring_view name, DWORD attributes, DWORD tag) {
        entries.push_back(DirEntry{windows::Narrow(name), windows::KindOf(attributes, tag)});
      });
  if (code != ERROR_SUCCESS) return Fail(OsError(code, "readdir", path));
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

Status WriteFileAtomicFrom(const std::string& path,
                           const std::function<Status(const PieceWriter&)>& produce,
                           unsigned mode) {
  auto existing = Lstat(path);
  const bool replacing = existing && existing->kind == FileKind::kRegular;
  const std::string temp = TempSibling(path);
  auto written = [&]() -> Status {
    TRY_ASSIGN(File file, File::CreateNew(temp, 0644));
    TRY(produce([&file](std::string_view piece) { return file.Write(piece); }));
    TRY(file.Sync());
    // A rewrite keeps the file's read-only attribute; it is set last, once the content is in.
    TRY(file.SetMode(replacing ? existing->mode : mode));
    TRY(file.Close());
    return Rename(temp, path);
  }();
  if (!written) (void)Remove(temp);
  return written;
}

Status MakeDirs(const std::string& path, unsigned mode) {
  (void)mode;  // folders have no permission bits here
  auto info = Stat(path);
  if (info) {
    if (info->IsDir()) return Ok();
    return Fail(OsError(ERROR_DIRECTORY, "mkdir", path));
  }
  const std::string parent = path::Dir(path);
  // Up to a drive ("C:") or the root, which exist when anything does.
  const bool top = parent == path || parent == "." || parent == "/" ||
                   (parent.size() == 2 && parent[1] == ':');
  if (!top) TRY(MakeDirs(parent, mode));
  if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return Ok();
  const DWORD code = GetLastError();
  if (code != ERROR_ALREADY_EXISTS) return Fail(OsError(code, "mkdir", path));
  // Someone else made it meanwhile; it must be a folder.
  info = Stat(path);
  if (!info || !info->IsDir()) return Fail(OsError(ERROR_DIRECTORY, "mkdir", path));
  return Ok();
}

Status SetModTime(const std::string& path, Timestamp modTime) {
  TRY_ASSIGN(const FILETIME time, windows::ToFileTime(modTime, path));
  const OwnedHandle handle(CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                       windows::kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return Fail(LastOsError("set time", path));
  if (!SetFileTime(handle.get(), nullptr, &time, &time)) return Fail(LastOsError("set time", path));
  return Ok();
}

Status Rename(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = SystemPath(from);
  const std::wstring wideTo = SystemPath(to);
  const DWORD code = windows::RetryWhileInUse([&] { return MoveOver(wideFrom, wideTo); });
  if (code != ERROR_SUCCESS) return Fail(windows::InUseOrOsError(code, "rename " + from, to, wideTo));
  return Ok();
}

Result<bool> RenameNoReplace(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = SystemPath(from);
  const std::wstring wideTo = SystemPath(to);
  const DWORD code = windows::RetryWhileInUse([&]() -> DWORD {
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                : GetLastError();
  });
  if (code == ERROR_SUCCESS) return true;
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  return Fail(windows::InUseOrOsError(code, "rename " + from, to, wideFrom));
}

Status Remove(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  const DWORD code = windows::RetryWhileInUse([&] { return RemoveEntry(wide); });
  if (code != ERROR_SUCCESS) return Fail(windows::InUseOrOsError(code, "remove", path, wide));
  return Ok();
}

Status Chmod(const std::string& path, unsigned mode) {
  TRY_ASSIGN(const FileInfo info, Stat(path));
  // A folder's read-only attribute restricts nothing (Explorer reads it as "customised"): only
  // files carry the owner's write bit.
  if (info.IsDir()) return Ok();
  const std::wstring wide = SystemPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(LastOsError("chmod", path));
  const DWORD wanted = (mode & 0200) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                     : (attributes | FILE_ATTRIBUTE_READONLY);
  if (wanted != attributes && !SetFileAttributesW(wide.c_str(), wanted)) {
    return Fail(LastOsError("chmod", path));
  }
  return Ok();
}

Result<unsigned> PermissionBits(const std::string& path) {
  TRY_ASSIGN(const FileInfo info, Stat(path));
  return info.mode;
}

Status HardLink(const std::string& from, const std::string& to) {
  if (!CreateHardLinkW(SystemPath(to).c_str(), SystemPath(from).c_str(), nullptr)) {
    return Fail(LastOsError("link " + from, to));
  }
  return Ok();
}

Status CreateSymlink(const std::string& target, const std::string& link) {
  // A link to a folder must say so when it is made.
  const std::string resolved = path::IsAbs(target) || (target.size() > 1 && target[1] == ':')
                                   ? target
                                   : path::Join(path::Dir(link), target);
  const auto info = Stat(resolved);
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (info && info->IsDir()) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  std::wstring wideTarget = windows::Widen(target);
  std::replace(wideTarget.begin(), wideTarget.end(), L'/', L'\\');
  if (!CreateSymbolicLinkW(SystemPath(link).c_str(), wideTarget.c_str(), flags)) {
    return Fail(LastOsError("symlink " + target, link));
  }
  // Some systems report success without making a link.
  const auto made = Lstat(link);
  if (!made || made->kind != FileKind::kSymlink) {
    return Fail(OsError(ERROR_NOT_SUPPORTED, "symlink " + target, link));
  }
  return Ok();
}

Status RemoveAll(const std::string& path) {
  auto info = Lstat(path);
  if (!info) {
    if (info.error().IsNotExist()) return Ok();
    return Fail(info.error());
  }
  const std::wstring wide = SystemPath(path);
  if (info->IsDir()) {
    TRY_ASSIGN(const auto entries, ReadDir(path));
    for (const auto& entry : entries) TRY(RemoveAll(path::Join(path, entry.name)));
  }
  // Entries removed while another program holds them open keep their names until it closes
  // them, and so keep their folder from being empty a while.
  const DWORD code = windows::RetryWhileInUse([&] { return RemoveEntry(wide); }, ERROR_DIR_NOT_EMPTY);
  if (code != ERROR_SUCCESS && !IsMissing(code)) {
    return Fail(windows::InUseOrOsError(code, "remove", path, wide));
  }
  return Ok();
}

// Windows cannot flush a folder's entries on their own. Renames into a folder are made with
// MOVEFILE_WRITE_THROUGH, which returns once the rename is on disk; what is left is to report a
// folder that is not there.
Status SyncDir(const std::string& path) {
  TRY_ASSIGN(const OwnedHandle folder, OpenForInfo(path, true, "open"));
  return Ok();
}

// Flushing every volume needs administrator rights; without them nothing reaches other
// programs' pending writes, so this does what it can and our own durable writes flush their
// files themselves.
void SyncAll() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!(drives & (1u << (letter - 'A')))) continue;
    const std::string root = fmt::format("{}:/", letter);
    if (GetDriveTypeW(windows::Widen(root).c_str()) != DRIVE_FIXED) continue;
    FlushVolume(root);
  }
}

// The volume is flushed when the rights allow; otherwise every file below `path` is flushed
// on its own, which reaches the writes that callers (a snapshot's blobs, a copied tree) made
// there.
// Every file this process wrote was flushed when it was closed (written_handles.h); what other
// programs write is theirs to flush.
Status SyncFileSystem(const std::string& path) {
  TRY(Stat(path));
  return Ok();
}

Result<std::string> CurrentDir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, buffer.data());
  if (length == 0 || length >= size) return Fail(LastOsError("getwd"));
  buffer.resize(length);
  return PortablePath(buffer);
}

Result<std::string> MakeTempDir(std::string_view prefix) {
  wchar_t temp[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, temp);
  if (length == 0 || length > MAX_PATH + 1) return Fail(LastOsError("find the temp folder"));
  const std::string folder = path::Clean(PortablePath(std::wstring_view(temp, length)));
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    const std::string candidate =
        path::Join(folder, fmt::format("{}{:012x}", prefix, rng() & 0xffffffffffff));
    if (CreateDirectoryW(SystemPath(candidate).c_str(), nullptr)) return candidate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return Fail(LastOsError("mkdtemp", candidate));
  }
}

}  // namespace kestrova::platform
