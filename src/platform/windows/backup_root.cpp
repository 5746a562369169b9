#include "platform/backup_root.h"

#include <windows.h>

#include "platform/path.h"
#include "platform/user_dirs.h"

namespace kestrova::platform {

std::string DefaultBackupRoot() {
  // A second drive is where a backup survives the system drive's failure.
  if (GetFileAttributesW(L"D:\\") != INVALID_FILE_ATTRIBUTES) return "D:/CodeBackups";
  if (auto home = HomeDir()) return path::Join(*home, "CodeBackups");
  return "C:/CodeBackups";
}

}  // namespace kestrova::platform
