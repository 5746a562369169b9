/*
 * Moves a backup folder into the trash by renaming it, under a name made from project, time and
 * index. A blank or missing folder is no error but gives an empty path, so callers must test the
 * result before using it.
 */
#include "service/backup_trash.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "base/time.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

Result<std::string> stageBackupDirForDeletion(const std::string& trash,
                                              std::string_view projectName,
                                              const std::string& folder, int index) {
  const std::string dir(TrimSpace(folder));
  if (dir.empty()) return std::string();
  auto info = platform::Stat(dir);
  if (!info) {
    if (info.error().IsNotExist()) return std::string();
    return Fail(info.error());
  }
  if (!info->IsDir()) return Fail("source is not a directory: " + dir);
  const Timestamp now = Timestamp::Now();
  // Seconds and the nanoseconds within them become one number: 5 s and 7 ns give 5000000007.
  const int64_t nanos = now.unixSeconds * 1000000000 + now.nanos;
  const std::string staged =
      path::Join(trash, fmt::format("{}-{}-{}", sanitizeName(projectName), nanos, index));
  auto renamed = platform::Rename(dir, staged);
  if (!renamed) {
    if (renamed.error().IsNotExist()) return std::string();
    return Fail(renamed.error());
  }
  return staged;
}

}  // namespace kestrova
