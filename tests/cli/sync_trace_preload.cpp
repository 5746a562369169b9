// Loaded into the executable by tests (LD_PRELOAD): records, in order and one line each, every
// successful rename ("rename <to>") and every flush of a folder ("sync-dir <folder>") in the
// file named by KESTROVA_TEST_SYNC_TRACE.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void record(const char* what, const char* path) {
  const char* trace = std::getenv("KESTROVA_TEST_SYNC_TRACE");
  if (trace == nullptr) return;
  static std::mutex mutex;
  const std::lock_guard guard(mutex);
  const int fd = ::open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::dprintf(fd, "%s %s\n", what, path);
  ::close(fd);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  const int rc = real(from, to);
  if (rc == 0) record("rename", to);
  return rc;
}

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  const int rc = real(fd);
  struct stat st;
  if (rc == 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char folder[PATH_MAX];
    const ssize_t n = ::readlink(link, folder, sizeof folder - 1);
    if (n > 0) {
      folder[n] = '\0';
      record("sync-dir", folder);
    }
  }
  return rc;
}
