/*
 * Maps an absolute or relative path to the form that versions store, and refuses one that leaves
 * the project folder. resolveProjectPath first expresses its input relative to the root, then
 * hands it to relativeProjectPath, which does the cleaning and the final check. existsInProject
 * goes the other way, from the stored form to the disk.
 */
#include "service/project_paths.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "service/error_kinds.h"

namespace kestrova {
namespace {

Error outside(std::string_view path) {
  return Error::Of(ErrOutsideProject,
                   fmt::format("path {} is outside the project folder", Quote(path)));
}

}  // namespace

Result<std::string> relativeProjectPath(std::string_view path) {
  const std::string_view trimmed = TrimSpace(path);
  if (trimmed.empty()) return Fail(Error::Of(ErrRequired, "a file path is required"));
  if (path::IsAbs(trimmed)) return Fail(outside(trimmed));
  const std::string cleaned = path::Clean(path::FromSlash(trimmed));
  // Tested after cleaning: "a/../b" passes as "b", while "a/../../b" has become "../b" and is
  // refused. A name such as "..b" passes, because the prefix includes the slash.
  if (cleaned == "." || cleaned == ".." || cleaned.starts_with("../")) return Fail(outside(trimmed));
  return path::ToSlash(cleaned);
}

Result<std::string> resolveProjectPath(std::string_view root, std::string_view path,
                                       std::string_view currentDir) {
  const std::string_view trimmed = TrimSpace(path);
  if (trimmed.empty() || !path::IsAbs(trimmed)) {
    std::string below;
    if (currentDir.empty() || !path::RelativeBelow(root, currentDir, below) || below == ".") {
      return relativeProjectPath(trimmed);
    }
    // With root /p, currentDir /p/src and path ../doc/a.txt, this joins src and ../doc/a.txt,
    // which comes out as doc/a.txt.
    return relativeProjectPath(path::Join(below, trimmed));
  }
  std::string below;
  if (!path::RelativeBelow(root, trimmed, below)) return Fail(outside(trimmed));
  return relativeProjectPath(below);
}

bool existsInProject(std::string_view root, std::string_view relPath) {
  const auto info = platform::Stat(path::Join(root, path::FromSlash(relPath)));
  // A folder at that path counts as absent, and so does a failed Stat.
  return info && info->kind == platform::FileKind::kRegular;
}

}  // namespace kestrova
