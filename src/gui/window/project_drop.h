#pragma once
// Folders dropped onto the project list become projects with the default rules. Qt-free: the
// window runs `addDroppedFolders` as a job and reports the outcome.

#include <string>
#include <vector>

namespace kestrova {
class Service;
}

namespace kestrova::gui {

struct DropOutcome {
  std::vector<std::string> added;     // names of the new projects, in drop order
  int skipped = 0;                    // not folders, or folders already projects
  std::vector<std::string> overlapping;  // folders that hold or lie in the backup root
  std::vector<std::string> failed;       // base names of folders the service refused
  std::vector<std::string> errors;       // configurations that could not be read
};

// Adds each dropped folder that is not yet a project; `paths` as the desktop gave them.
DropOutcome addDroppedFolders(Service& service, const std::vector<std::string>& paths);

}  // namespace kestrova::gui
