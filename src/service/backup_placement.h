#pragma once
// Where a project's backup folder may lie. Two projects sharing a backup folder, or one's
// inside the other's, would record each other's files as deleted and remove each other's
// backups; a backup folder at, inside or around a project root backs up backups, or goes with
// the sources when the project is deleted with its backups. Paths are compared lexically after
// cleaning, with their letter case (another case is another folder here).

#include <string>
#include <vector>

#include "base/error.h"
#include "config/config.h"

namespace kestrova {

struct ProjectPlace {
  std::string name;
  std::string root;
  std::string backupDir;
};

// Every project of `cfg` except `skip` (may be null), where it lies now.
std::vector<ProjectPlace> projectPlaces(const Config& cfg, const ProjectConfig* skip);

// Refuses a backup folder of `place` at, inside or around its own root, another project's
// backup folder or another project's root, and a root of `place` at, inside or around another
// project's backup folder.
Status checkBackupPlace(const ProjectPlace& place, const std::vector<ProjectPlace>& others);

// The backup folder of a new project: the one named after it below the backup root or, when
// another project holds that one, the first free of "<name>-2", "<name>-3", ... Refused as by
// checkBackupPlace when no name would do (a conflict that is not about the name).
Result<std::string> freeDefaultBackupDir(const Config& cfg, const std::string& name,
                                         const std::string& root);

// The backup folder that follows a project's new name below the backup root. A project that
// keeps its folder name keeps a numbered folder ("my-app-2") it was given there.
std::string backupDirFollowingName(const std::string& backupRoot, const ProjectConfig& current,
                                   const std::string& newName);

}  // namespace kestrova
