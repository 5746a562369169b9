#pragma once
// The checks on a project's name and folder before anything is written, each refusal with its
// kind (service/error_kinds.h) so a front end can word it.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/config.h"
#include "service/service_types.h"

namespace kestrova {

// "project %q already exists" (ErrAlreadyExists).
Error projectNameTaken(std::string_view name);
// A name that becomes a folder name must not name a path: no "/", "\" or "..".
Status checkProjectName(std::string_view name);
// A backup root or project folder must be absolute: a relative one would depend on the
// working folder of whoever runs the program.
Status checkAbsoluteFolder(std::string_view what, std::string_view folder);
// The project folder, cleaned: absolute, an existing folder, and apart from the backup root
// (a project there would back up its own backups).
Result<std::string> checkedProjectRoot(std::string_view root, const std::string& backupRoot);
// The projects of `cfg` (but `skip`) whose folder is `root`, lies inside it or holds it.
std::vector<ProjectOverlap> overlappingProjects(const Config& cfg, const std::string& root,
                                                const ProjectConfig* skip);
// ErrOverlapsProject naming the first overlap; Ok when there is none.
// A new project's lists as given, cleaned; an empty extension or folder list stands for the
// defaults, no name list for the default names.
void cleanNewProjectLists(ProjectSettings& settings);
Status refuseOverlaps(const std::string& root, const std::vector<ProjectOverlap>& overlaps);

}  // namespace kestrova
