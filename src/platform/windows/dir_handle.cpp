#include "platform/dir_handle.h"

#include <windows.h>
#include <winternl.h>

#include <functional>
#include <system_error>

#include "platform/path.h"
#include "platform/windows/file_info.h"
#include "platform/windows/in_use_retry.h"
#include "platform/windows/open_below.h"
#include "platform/windows/open_regular.h"
#include "platform/windows/read_only.h"
#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {

using windows::OpenBelow;
using windows::OsError;
using windows::OwnedHandle;

namespace {

HANDLE HandleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// Held folders are shared for reading and writing but not for removal: while we are below a
// folder, nobody can rename or replace it (nor, on NTFS, any folder above it).
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Elements opened as they are, a link as a link.
constexpr ULONG kExact = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

// The name of an entry for a call relative to its folder; "." is the folder itself.
std::wstring NameBelow(std::string_view name) {
  if (name == ".") return {};
  return windows::Widen(name);
}

Error LinkLoopError(const std::string& path) {
  return Error::FromCode(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                         "open " + path);
}

// The metadata of the entry `name` of `folder` itself; a link is described, not followed.
Result<FileInfo> EntryInfo(HANDLE folder, const std::wstring& name, const std::string& path) {
  auto handle = OpenBelow(folder, name, FILE_READ_ATTRIBUTES, windows::kShareAll, FILE_OPEN, kExact);
  if (!handle) return Fail(OsError(handle.error(), "lstat", path));
  return windows::InfoOf(handle->get(), path);
}

// Opens the folder `name` below `folder` without following a link: ErrLinkOnPath when a link
// is in its place.
Result<OwnedHandle> OpenFolderBelow(HANDLE folder, const std::wstring& name, bool create,
                                    const std::string& path) {
  auto opened = OpenBelow(folder, name, kFolderAccess, kFolderShare, create ? FILE_OPEN_IF : FILE_OPEN,
                          FILE_DIRECTORY_FILE | kExact);
  if (!opened) {
    // A link to a file is not a folder: it fails to open as one.
    const auto entry = EntryInfo(folder, name, path);
    if (entry && entry->kind == FileKind::kSymlink) return FailWrap(path, ErrLinkOnPath);
    return Fail(OsError(opened.error(), create ? "mkdir" : "open", path));
  }
  TRY_ASSIGN(const FileInfo info, windows::InfoOf(opened->get(), path));
  if (info.kind == FileKind::kSymlink) return FailWrap(path, ErrLinkOnPath);
  return std::move(*opened);
}

// Opens the folder at `path`; with `exact`, a link there fails with ErrLinkOnPath.
Result<OwnedHandle> OpenFolder(const std::string& path, bool exact) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (exact ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  OwnedHandle handle(CreateFileW(windows::SystemPath(path).c_str(), kFolderAccess, kFolderShare,
                                 nullptr, OPEN_EXISTING, flags, nullptr));
  if (!handle.valid()) return Fail(windows::LastOsError("open", path));
  TRY_ASSIGN(const FileInfo info, windows::InfoOf(handle.get(), path));
  if (info.kind == FileKind::kSymlink) return FailWrap(path, ErrLinkOnPath);
  if (!info.IsDir()) return Fail(OsError(ERROR_DIRECTORY, "open", path));
  return handle;
}

}  // namespace

Result<DirHandle> DirHandle::Open(const std::string& path, bool create) {
  if (create) TRY(MakeDirs(path));
  TRY_ASSIGN(OwnedHandle handle, OpenFolder(path, false));
  return DirHandle(reinterpret_cast<NativeHandle>(handle.release()), path);
}

Result<DirHandle> DirHandle::OpenExact(const std::string& path) {
  TRY_ASSIGN(OwnedHandle handle, OpenFolder(path, true));
  return DirHandle(reinterpret_cast<NativeHandle>(handle.release()), path);
}

Result<DirHandle> DirHandle::Descend(std::string_view relDir, bool create) const {
  OwnedHandle current;  // none while still at this folder
  std::string currentPath = path_;
  while (!relDir.empty()) {
    const size_t slash = relDir.find('/');
    const std::string element(relDir.substr(0, slash));
    relDir = slash == std::string_view::npos ? std::string_view{} : relDir.substr(slash + 1);
    if (element.empty() || element == ".") continue;
    const std::string elementPath = path::Join(currentPath, element);
    if (element == "..") return Fail(OsError(ERROR_INVALID_PARAMETER, "descend", elementPath));
    const HANDLE parent = current.valid() ? current.get() : HandleOf(handle_);
    TRY_ASSIGN(OwnedHandle next,
               OpenFolderBelow(parent, windows::Widen(element), create, elementPath));
    current = std::move(next);
    currentPath = elementPath;
  }
  if (!current.valid()) {
    // Nothing to descend: a second handle on this same folder.
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(handle_), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      return Fail(windows::LastOsError("open", path_));
    }
    current.reset(copy);
  }
  return DirHandle(reinterpret_cast<NativeHandle>(current.release()), std::move(currentPath));
}

Result<FileInfo> DirHandle::Entry(std::string_view name) const {
  return EntryInfo(HandleOf(handle_), NameBelow(name), pathOf(name));
}

Result<File> DirHandle::OpenRead(std::string_view name, bool followLink) const {
  const std::string path = pathOf(name);
  auto opened = OpenBelow(HandleOf(handle_), NameBelow(name), FILE_GENERIC_READ, windows::kShareAll,
                          FILE_OPEN, followLink ? 0 : FILE_OPEN_REPARSE_POINT);
  if (!opened) return Fail(OsError(opened.error(), "open", path));
  if (!followLink) {
    TRY_ASSIGN(const FileInfo info, windows::InfoOf(opened->get(), path));
    if (info.kind == FileKind::kSymlink) return Fail(LinkLoopError(path));
  }
  return windows::AdoptRegular(std::move(*opened), path);
}

Result<File> DirHandle::CreateNew(std::string_view name, unsigned mode) const {
  const std::string path = pathOf(name);
  // FILE_CREATE fails on any entry of that name, a link included: nothing is created through
  // one.
  auto created = OpenBelow(HandleOf(handle_), NameBelow(name),
                           FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES, windows::kShareAll,
                           FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
  if (!created) return Fail(OsError(created.error(), "open", path));
  File file = File::FromNative(reinterpret_cast<NativeHandle>(created->release()), path);
  // The handle keeps its write access once the file is read-only.
  if (!(mode & 0200)) TRY(file.SetMode(mode));
  return file;
}

namespace {

// The entry `name` of `folder` itself, opened to change its attributes.
OwnedHandle OpenAttributesBelow(HANDLE folder, const std::wstring& name) {
  auto entry = OpenBelow(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         windows::kShareAll, FILE_OPEN, kExact);
  return entry ? std::move(*entry) : OwnedHandle();
}

}  // namespace

Status DirHandle::Rename(std::string_view from, std::string_view to) const {
  const std::wstring wideTo = NameBelow(to);
  const DWORD code = windows::RetryWhileInUse([&]() -> DWORD {
    auto source = OpenBelow(HandleOf(handle_), NameBelow(from), DELETE, windows::kShareAll,
                            FILE_OPEN, kExact);
    if (!source) return source.error();
    return windows::WithoutReadOnly(
        [&] { return windows::RenameInto(source->get(), HandleOf(handle_), wideTo, true); },
        [&] { return OpenAttributesBelow(HandleOf(handle_), wideTo); });
  });
  if (code != ERROR_SUCCESS) {
    return Fail(windows::InUseOrOsError(code, "rename " + pathOf(from), pathOf(to),
                                        windows::SystemPath(pathOf(to))));
  }
  return Ok();
}

Status DirHandle::RemoveFile(std::string_view name) const {
  constexpr DWORD kIsFolder = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
  const std::string path = pathOf(name);
  const std::wstring wide = NameBelow(name);
  const DWORD code = windows::RetryWhileInUse([&]() -> DWORD {
    auto entry = OpenBelow(HandleOf(handle_), wide, DELETE | FILE_READ_ATTRIBUTES,
                           windows::kShareAll, FILE_OPEN, kExact);
    if (!entry) return entry.error();
    const auto info = windows::InfoOf(entry->get(), path);
    if (info && info->kind == FileKind::kDirectory) return kIsFolder;
    return windows::WithoutReadOnly([&] { return windows::MarkForRemoval(entry->get()); },
                                    [&] { return OpenAttributesBelow(HandleOf(handle_), wide); });
  });
  if (code == kIsFolder) {
    return Fail(Error::FromCode(std::make_error_code(std::errc::is_a_directory), "remove " + path));
  }
  if (code != ERROR_SUCCESS) {
    return Fail(windows::InUseOrOsError(code, "remove", path, windows::SystemPath(path)));
  }
  return Ok();
}

// Windows cannot flush a folder's entries on their own; renames in it wait for the disk
// (MOVEFILE_WRITE_THROUGH) where the system offers it.
Status DirHandle::Sync() const { return Ok(); }

std::string DirHandle::pathOf(std::string_view name) const { return path::Join(path_, name); }

DirHandle::DirHandle(DirHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) CloseHandle(HandleOf(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
    path_ = std::move(other.path_);
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (handle_ != kNoHandle) CloseHandle(HandleOf(handle_));
}

}  // namespace kestrova::platform
