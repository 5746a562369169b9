#include "platform/windows/folder_listing.h"

#include <cstdint>
#include <memory>

namespace kestrova::platform::windows {

DWORD ListFolder(HANDLE folder,
                 const std::function<void(std::wstring_view name, DWORD attributes, DWORD tag)>& visit) {
  constexpr size_t kBufferBytes = 64 * 1024;
  const auto buffer = std::make_unique<uint64_t[]>(kBufferBytes / sizeof(uint64_t));
  // The first call starts over, should the handle have been listed before.
  FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, infoClass, buffer.get(), kBufferBytes)) {
      const DWORD code = GetLastError();
      return code == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : code;
    }
    infoClass = FileIdBothDirectoryInfo;
    const char* record = reinterpret_cast<const char*>(buffer.get());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        // For a reparse point the listing holds its tag where extended attributes' size would be.
        const DWORD tag =
            (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry->EaSize : 0;
        visit(name, entry->FileAttributes, tag);
      }
      if (entry->NextEntryOffset == 0) break;
      record += entry->NextEntryOffset;
    }
  }
}

}  // namespace kestrova::platform::windows
