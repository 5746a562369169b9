#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

// Whether the open lock file is still the file at `path`. A holder may rename or remove the
// folder that holds it (a backup folder that moves); whoever waited on the old file must not
// believe it holds the lock of whatever is at `path` now.
bool stillAtPath(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

namespace {

// Locks the file at `path` (created when missing) without waiting; -1 when it is held
// elsewhere.
Result<int> lockAt(const std::string& path) {
  for (;;) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(OsError(errno, "open", path));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return -1;
      return Fail(OsError(err, "lock", path));
    }
    if (stillAtPath(fd, path)) return fd;
    ::close(fd);  // moved or removed meanwhile: lock what is at the path now
  }
}

}  // namespace

Result<std::optional<FileLock>> FileLock::TryAcquire(const std::string& path) {
  TRY_ASSIGN(const int fd, lockAt(path));
  if (fd < 0) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock(fd));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

// Closing the descriptor drops the flock.
FileLock::~FileLock() {
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace kestrova::platform
