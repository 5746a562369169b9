#pragma once
// File paths as the versions of a project hold them: relative to the project folder, "/"
// separated, never leaving it.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

// `path` relative to the project folder, cleaned; ErrRequired when blank, ErrOutsideProject
// when absolute or leading out of the folder (or naming the folder itself).
Result<std::string> relativeProjectPath(std::string_view path);

// `path` as relativeProjectPath gives it: an absolute path must lie in `root`; a relative one
// is taken from `currentDir` when that lies in `root`, else from `root`.
Result<std::string> resolveProjectPath(std::string_view root, std::string_view path,
                                       std::string_view currentDir);

// Whether the project folder `root` holds a file at `relPath` now (links followed).
bool existsInProject(std::string_view root, std::string_view relPath);

}  // namespace kestrova
