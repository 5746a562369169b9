/*
 * Sweeps a single folder, without entering its subfolders, and stops at the first temporary file
 * that cannot be removed.
 */
#include "store/temp_files.h"

#include "platform/path.h"
#include "platform/file.h"

namespace kestrova {

Status removeStaleTempFiles(const std::string& dir) {
  auto entries = platform::ReadDir(dir);
  if (!entries) return entries.error().IsNotExist() ? Ok() : Fail(entries.error());
  for (const auto& entry : *entries) {
    if (entry.kind == platform::FileKind::kDirectory || !platform::IsTempName(entry.name)) continue;
    auto removed = platform::Remove(path::Join(dir, entry.name));
    // A file that vanished between the listing and the removal is already gone, so it counts as
    // removed.
    if (!removed && !removed.error().IsNotExist()) {
      return FailWrap("remove temporary file", removed.error());
    }
  }
  return Ok();
}

}  // namespace kestrova
