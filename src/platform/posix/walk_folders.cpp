/*
 * Lists, opens and identifies folders for a walk, addressing entries by name relative to an open
 * descriptor instead of by full path. OpenRoot yields the first handle, ListFolder fills a listing
 * from it, and the listed names go to OpenFolderBelow or KindBelow. Below the root, paths serve
 * error messages alone. Handles returned by the open functions belong to the caller, who ends them
 * with CloseFolder.
 */
#include "platform/walk_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/dir_walk.h"
#include "platform/posix/file_info.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {

Result<FileInfo> WalkEntry::Info() const {
  // Describes a link itself, not what it points to.
  struct stat st;
  // name_ points into a NUL-terminated listing entry.
  if (::fstatat(folderHandle_, name_.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(OsError(errno, "lstat", absPath_));
  }
  return InfoOf(st);
}

Result<FileInfo> WalkEntry::TargetInfo() const {
  struct stat st;
  // Flags of 0 follow a link, so a dangling one gives an error here although Info succeeds.
  if (::fstatat(folderHandle_, name_.data(), &st, 0) != 0) {
    return Fail(OsError(errno, "stat", absPath_));
  }
  return InfoOf(st);
}

namespace walk {
namespace {

int OpenFolderAt(int parent, const char* name) {
  int fd;
  do {
    // O_DIRECTORY and O_NOFOLLOW make the call fail if a file or link has taken the folder's place
    // since it was listed.
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Status ListFolder(NativeHandle folder, FolderListing& listing, std::string_view path) {
  constexpr size_t kDirentBufferBytes = 64 * 1024;
  // One buffer per thread, kept: a walk lists many folders.
  thread_local const std::unique_ptr<uint64_t[]> direntBuffer =
      std::make_unique<uint64_t[]>(kDirentBufferBytes / 8);
  char* const buffer = reinterpret_cast<char*>(direntBuffer.get());
  const int fd = static_cast<int>(folder);
  for (;;) {
    // Reading continues from the descriptor's position, so each call returns the next batch and 0
    // marks the end.
    const ssize_t filled = ::getdents64(fd, buffer, kDirentBufferBytes);
    if (filled == 0) break;
    if (filled < 0) {
      if (errno == EINTR) continue;
      // Entries from earlier batches remain in the listing when a later one fails.
      return Fail(OsError(errno, "readdir", path));
    }
    for (ssize_t offset = 0; offset < filled;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer + offset);
      // Records vary in length. Advancing before the name check keeps the skipped "." and ".."
      // from looping forever.
      offset += record->d_reclen;
      const std::string_view name = record->d_name;
      if (name == "." || name == "..") continue;
      switch (record->d_type) {
        case DT_DIR: listing.Add(name, FileKind::kDirectory, true); break;
        case DT_REG: listing.Add(name, FileKind::kRegular, true); break;
        case DT_LNK: listing.Add(name, FileKind::kSymlink, true); break;
        // Some file systems do not report kinds in listings.
        case DT_UNKNOWN: listing.Add(name, FileKind::kOther, false); break;
        // Sockets, pipes and devices are known to be neither file, folder nor link, so no further
        // query is needed.
        default: listing.Add(name, FileKind::kOther, true); break;
      }
    }
  }
  return Ok();
}

Result<FileKind> KindBelow(NativeHandle folder, std::string_view name, std::string_view path) {
  struct stat st;
  // `name` points into a NUL-terminated listing entry.
  if (::fstatat(static_cast<int>(folder), name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(OsError(errno, "lstat", path));
  }
  return KindOf(st.st_mode);
}

Result<NativeHandle> OpenFolderBelow(NativeHandle parent, std::string_view name,
                                     std::string_view path) {
  // The system call reads up to a NUL, so the name must be terminated, as names in a FolderListing
  // are.
  const int fd = OpenFolderAt(static_cast<int>(parent), name.data());
  if (fd < 0) return Fail(OsError(errno, "open", path));
  return fd;
}

void CloseFolder(NativeHandle folder) { ::close(static_cast<int>(folder)); }

Result<FolderIdentity> IdentityOf(NativeHandle folder, std::string_view path) {
  struct stat st;
  if (::fstat(static_cast<int>(folder), &st) != 0) return Fail(OsError(errno, "stat", path));
  // Inode numbers are unique only within one file system, hence the pair with the device.
  return FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Result<std::optional<NativeHandle>> OpenRoot(const std::string& root) {
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) return Fail(OsError(errno, "lstat", root));
  // Checked before opening so that a root that is no folder gives an empty result, not an error.
  if (!S_ISDIR(st.st_mode)) return std::optional<NativeHandle>();
  const int fd = OpenFolderAt(AT_FDCWD, root.c_str());
  if (fd < 0) return Fail(OsError(errno, "open", root));
  return std::optional<NativeHandle>(fd);
}

}  // namespace walk
}  // namespace kestrova::platform
