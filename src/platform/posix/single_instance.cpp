#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>

#include "platform/path.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {

struct SingleInstanceAccess {
  static std::unique_ptr<SingleInstanceLock> Make(int fd) {
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
  }
};

namespace {

// The user's runtime folder, else the system temp folder with the user id in the name.
std::string RuntimePath(std::string_view suffix) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    return path::Join(runtime, std::string(kSingleInstanceName) + std::string(suffix));
  }
  const char* tmp = std::getenv("TMPDIR");
  return path::Join(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp",
                    fmt::format("{}-{}{}", kSingleInstanceName, ::getuid(), suffix));
}

}  // namespace

std::string SingleInstanceLockPath() { return RuntimePath(".lock"); }
std::string ActivationSocketPath() { return RuntimePath(".sock"); }

SingleInstanceLock::~SingleInstanceLock() { (void)Close(); }

Status SingleInstanceLock::Close() {
  if (handle_ < 0) return Ok();
  const int fd = handle_;
  handle_ = -1;
  if (::close(fd) != 0) return Fail(OsError(errno, "close", SingleInstanceLockPath()));
  return Ok();
}

Result<SingleInstance> AcquireSingleInstance() {
  const std::string lockPath = SingleInstanceLockPath();
  // Without a runtime folder the lock lies in the shared temp folder, where another user may
  // have put a link or a file of their own under its name: follow no link, lock only our file.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(OsError(errno, "open", lockPath));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(OsError(err, "stat", lockPath));
  }
  if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
    ::close(fd);
    return Fail("lock file is not a regular file of this user: " + lockPath);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return SingleInstance{};
    return Fail(OsError(err, "lock", lockPath));
  }
  return SingleInstance{SingleInstanceAccess::Make(fd), true};
}

bool ActivateWindowByTitle(std::string_view /*title*/) {
  // The running instance knows its own window; the socket reaches it, the title is not needed.
  const std::string socketPath = ActivationSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A busy or hung instance must not keep the second start waiting for long.
  const timeval timeout{.tv_sec = 3, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  bool shown = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, kActivateRequest.data(), kActivateRequest.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(kActivateRequest.size())) {
    std::string reply;
    char buffer[32];
    while (reply.size() < kActivatedReply.size()) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        reply.append(buffer, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // closed, timed out or failed
      }
    }
    shown = reply == kActivatedReply;
  }
  ::close(fd);
  return shown;
}

}  // namespace kestrova::platform
