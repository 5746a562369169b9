/*
 * Retries a refused change once with the read-only attribute cleared.
 */
#include "platform/windows/read_only.h"

#include "platform/windows/file_info.h"

namespace kestrova::platform::windows {

DWORD WithoutReadOnly(const std::function<DWORD()>& change,
                      const std::function<OwnedHandle()>& openEntry) {
  DWORD code = change();
  if (code != ERROR_ACCESS_DENIED) return code;
  const OwnedHandle entry = openEntry();
  // When the entry cannot be examined or its attribute cleared, the caller gets the first refusal,
  // not the error of this detour.
  if (!entry.valid()) return code;
  FILE_BASIC_INFO basic;
  const bool readOnly =
      GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
  if (!readOnly || SetReadOnly(entry.get(), false) != ERROR_SUCCESS) return code;
  code = change();
  // After a success the attribute stays cleared on the entry.
  if (code != ERROR_SUCCESS) (void)SetReadOnly(entry.get(), true);
  return code;
}

}  // namespace kestrova::platform::windows
