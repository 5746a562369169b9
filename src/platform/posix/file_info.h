/*
 * Turns the result of a stat call into the platform's own FileInfo, so that queries by path and by
 * descriptor describe a file alike.
 */
#pragma once
#include <sys/stat.h>

#include "platform/file.h"

namespace kestrova::platform {

inline FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymlink;
  return FileKind::kOther;
}

// The mask leaves out the setuid, setgid and sticky bits.
inline FileInfo InfoOf(const struct stat& st) {
  return FileInfo{KindOf(st.st_mode), static_cast<int64_t>(st.st_size),
                  ClampToRFC3339(Timestamp::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)),
                  static_cast<unsigned>(st.st_mode & 0777)};
}

}  // namespace kestrova::platform
