#include "platform/backup_root.h"

#include "platform/path.h"
#include "platform/user_dirs.h"

namespace kestrova::platform {

std::string DefaultBackupRoot() {
  // Without a home folder, the top of the file system stands in, as the system drive's root
  // does on desktops with drive letters.
  auto home = HomeDir();
  return home ? path::Join(*home, "CodeBackups") : std::string("/CodeBackups");
}

}  // namespace kestrova::platform
