#pragma once
// An exclusive advisory lock on a file, honoured by every process that takes the same lock.

#include <optional>
#include <string>

#include "base/error.h"

namespace kestrova::platform {

class FileLock {
 public:
  // Creates `path` when missing and waits until no other holder has the lock. The lock held
  // is always that of the file at `path` when Acquire returns: if the file was moved or
  // removed meanwhile, the file now at `path` is locked (and created when its folder exists).
  static Result<FileLock> Acquire(const std::string& path);
  // As Acquire without waiting: none when another holder has the lock now.
  static Result<std::optional<FileLock>> TryAcquire(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Releases the lock.
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kestrova::platform
