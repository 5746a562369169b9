/*
 * Remembers written handles in one set guarded by a mutex; a handle's mark is taken before
 * closing, since Windows may reuse its value for another file.
 */
#include "platform/windows/written_handles.h"

#include <mutex>
#include <unordered_set>

namespace kestrova::platform::windows {
namespace {

std::mutex mutex;
std::unordered_set<HANDLE>& Written() {
  static std::unordered_set<HANDLE> handles;
  return handles;
}

}  // namespace

void NoteWritten(HANDLE handle) {
  const std::lock_guard lock(mutex);
  Written().insert(handle);
}

bool TakeWritten(HANDLE handle) {
  const std::lock_guard lock(mutex);
  return Written().erase(handle) > 0;
}

bool FlushAndClose(HANDLE handle) {
  const bool flushed = !TakeWritten(handle) || FlushFileBuffers(handle);
  // CloseHandle comes first so that a failed flush still closes the handle.
  return CloseHandle(handle) && flushed;
}

}  // namespace kestrova::platform::windows
