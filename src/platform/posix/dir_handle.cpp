/*
 * Keeps a folder open as a descriptor and reaches its entries by name relative to it, so the work
 * stays in that same folder even if its path comes to lead elsewhere. Open, OpenExact and Descend
 * yield handles that own their descriptor; the entry operations borrow it. The stored path serves
 * messages and the paths given to opened files, not the lookup of entries.
 */
#include "platform/dir_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/posix/file_info.h"
#include "platform/posix/open_regular.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int openDirAt(int dirFd, const char* name, int extraFlags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, kDirFlags | extraFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Why opening the folder `name` below `dirFd` without following a link failed with `err`:
// ErrLinkOnPath when a link is in its place, else the OS error; `path` names it.
Error folderOpenError(int dirFd, const char* name, int err, const std::string& path) {
  struct stat st;
  // With O_DIRECTORY and O_NOFOLLOW a link can fail as ENOTDIR, just as a plain file does, so only
  // a look at the entry itself tells them apart.
  const bool isLink = (err == ELOOP || err == ENOTDIR) &&
                      ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(st.st_mode);
  if (isLink) return Error::Wrap(path, ErrLinkOnPath);
  return OsError(err, "open", path);
}

}  // namespace

Result<DirHandle> DirHandle::Open(const std::string& path, bool create) {
  if (create) TRY(MakeDirs(path));
  const int fd = openDirAt(AT_FDCWD, path.c_str(), 0);
  if (fd < 0) return Fail(OsError(errno, "open", path));
  return DirHandle(fd, path);
}

Result<DirHandle> DirHandle::OpenExact(const std::string& path) {
  // O_NOFOLLOW concerns the last element only; links earlier in `path` are still followed.
  const int fd = openDirAt(AT_FDCWD, path.c_str(), O_NOFOLLOW);
  if (fd < 0) return Fail(folderOpenError(AT_FDCWD, path.c_str(), errno, path));
  return DirHandle(fd, path);
}

// Opens one element at a time, each from the folder before it, so a link at any level is refused.
// "a//b/./c" opens a, b and c; a leading slash is skipped, so the walk still starts at this
// folder.
Result<DirHandle> DirHandle::Descend(std::string_view relDir, bool create) const {
  int current = handle_;
  std::string currentPath = path_;
  // Closes the intermediate folders; this handle's own descriptor stays open.
  const auto release = [&] {
    if (current != handle_) ::close(current);
  };
  while (!relDir.empty()) {
    const size_t slash = relDir.find('/');
    const std::string element(relDir.substr(0, slash));
    relDir = slash == std::string_view::npos ? std::string_view{} : relDir.substr(slash + 1);
    if (element.empty() || element == ".") continue;
    const std::string elementPath = path::Join(currentPath, element);
    if (element == "..") {
      release();
      return Fail(OsError(EINVAL, "descend", elementPath));
    }
    int next = openDirAt(current, element.c_str(), O_NOFOLLOW);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST means someone else made the entry since the failed open; the second open decides
      // whether it is a folder.
      if (::mkdirat(current, element.c_str(), 0755) != 0 && errno != EEXIST) {
        // Saved first, as the close in release() may change errno.
        const int err = errno;
        release();
        return Fail(OsError(err, "mkdir", elementPath));
      }
      next = openDirAt(current, element.c_str(), O_NOFOLLOW);
    }
    if (next < 0) {
      // Built before release(), because it looks the element up in `current` and needs errno
      // unchanged.
      const Error failed = folderOpenError(current, element.c_str(), errno, elementPath);
      release();
      return Fail(failed);
    }
    release();
    current = next;
    currentPath = elementPath;
  }
  // Reached with "", "." or "/", for example. The duplicate has to be its own descriptor, since
  // both handles close theirs.
  if (current == handle_) {
    // Nothing to descend: a second handle on this same folder.
    current = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    if (current < 0) return Fail(OsError(errno, "open", path_));
  }
  return DirHandle(current, std::move(currentPath));
}

Result<FileInfo> DirHandle::Entry(std::string_view name) const {
  struct stat st;
  if (::fstatat(handle_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(OsError(errno, "lstat", pathOf(name)));
  }
  return InfoOf(st);
}

Result<File> DirHandle::OpenRead(std::string_view name, bool followLink) const {
  return OpenRegularAt(handle_, std::string(name).c_str(), followLink ? 0 : O_NOFOLLOW, pathOf(name));
}

Result<File> DirHandle::CreateNew(std::string_view name, unsigned mode) const {
  int fd;
  do {
    // O_EXCL makes an existing name fail with EEXIST, even a dangling link, so nothing is
    // overwritten. The umask still narrows `mode`.
    fd = ::openat(handle_, std::string(name).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(OsError(errno, "open", pathOf(name)));
  return File::FromNative(fd, pathOf(name));
}

Status DirHandle::Rename(std::string_view from, std::string_view to) const {
  // An existing file at `to` is replaced in one step.
  if (::renameat(handle_, std::string(from).c_str(), handle_, std::string(to).c_str()) != 0) {
    return Fail(OsError(errno, "rename " + pathOf(from), pathOf(to)));
  }
  return Ok();
}

Status DirHandle::RemoveFile(std::string_view name) const {
  if (::unlinkat(handle_, std::string(name).c_str(), 0) != 0) {
    return Fail(OsError(errno, "remove", pathOf(name)));
  }
  return Ok();
}

Status DirHandle::Sync() const {
  // Syncing a file does not necessarily make its name durable; that takes a sync of the folder,
  // after a create, rename or removal.
  if (::fsync(handle_) != 0) return Fail(OsError(errno, "sync", path_));
  return Ok();
}

std::string DirHandle::pathOf(std::string_view name) const { return path::Join(path_, name); }

DirHandle::DirHandle(DirHandle&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  // Marks the source as empty, so its destructor does not close the descriptor now owned here.
  other.handle_ = -1;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace kestrova::platform
