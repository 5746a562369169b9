#pragma once
// An exclusive advisory lock on a file, honoured by every process that takes the same lock.

#include <optional>
#include <string>

#include "base/error.h"
#include "platform/native_handle.h"

namespace kestrova::platform {

class FileLock {
 public:
  // Creates `path` when missing and locks it unless another holder has the lock now (then
  // none; the caller decides how to wait). The lock held is always that of the file at `path`
  // when this returns: a file moved or removed between opening and locking is let go and the
  // file now at the path is tried (and created when its folder exists).
  static Result<std::optional<FileLock>> TryAcquire(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Releases the lock.
  ~FileLock();

 private:
  explicit FileLock(NativeHandle handle) : handle_(handle) {}
  NativeHandle handle_ = kNoHandle;
};

}  // namespace kestrova::platform
