/*
 * Decides whether a project's name and folder can be accepted, and gives each refusal its error
 * kind. The folder checks build on one another: checkedProjectRoot yields a cleaned path,
 * overlappingProjects compares a folder with the configured projects, and refuseOverlaps turns the
 * resulting list into an error. The functions keep no state and change neither the configuration
 * nor the disk.
 */
#include "service/project_checks.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "service/dropped_folders.h"
#include "service/error_kinds.h"

namespace kestrova {

Error projectNameTaken(std::string_view name) {
  return Error::Of(ErrAlreadyExists, "project " + Quote(name) + " already exists");
}

Status checkProjectName(std::string_view name) {
  // Dots are refused as a pair anywhere in the name: "v1.2" passes, "v1..2" does not.
  if (name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
      name.find("..") == std::string_view::npos) {
    return Ok();
  }
  return Fail(Error::Of(ErrInvalidName,
                        fmt::format("project name {} must not contain \"/\", \"\\\" or \"..\"",
                                    Quote(name))));
}

Status checkAbsoluteFolder(std::string_view what, std::string_view folder) {
  if (path::IsAbs(folder)) return Ok();
  return Fail(Error::Of(ErrRelativePath,
                        fmt::format("{} {} is not an absolute path", what, Quote(folder))));
}

Result<std::string> checkedProjectRoot(std::string_view root, const std::string& backupRoot) {
  const std::string_view trimmed = TrimSpace(root);
  // Checked before cleaning, so the refusal quotes the folder as it was given and a relative path
  // does not reach Stat.
  TRY(checkAbsoluteFolder("project folder", trimmed));
  const std::string cleaned = path::Clean(trimmed);
  auto info = platform::Stat(cleaned);
  // Any failure of Stat ends as ErrNotAFolder; the message carries the actual reason.
  if (!info) {
    return Fail(Error::Of(ErrNotAFolder, fmt::format("project folder {}: {}", Quote(cleaned),
                                                     info.error().Message())));
  }
  if (!info->IsDir()) {
    return Fail(Error::Of(ErrNotAFolder,
                          fmt::format("project folder {} is not a folder", Quote(cleaned))));
  }
  if (overlapsBackupRoot(cleaned, backupRoot)) {
    return Fail(Error::Of(ErrInBackupRoot,
                          fmt::format("project folder {} overlaps the backup root {}",
                                      Quote(cleaned), Quote(backupRoot))));
  }
  return cleaned;
}

std::vector<ProjectOverlap> overlappingProjects(const Config& cfg, const std::string& root,
                                                const ProjectConfig* skip) {
  std::vector<ProjectOverlap> overlaps;
  for (const ProjectConfig& project : cfg.Projects) {
    // `skip` is matched by address, so it must point into cfg.Projects; a copy of the project
    // would not be skipped and would be listed as an overlap with itself.
    if (&project == skip) continue;
    std::string rel;
    // The relation is told from the side of `root`: with `root` /a/b, a project at /a gives
    // kInside and one at /a/b/c gives kAround. Equal folders are settled first, so they get kSame
    // whatever the two tests below make of them.
    if (path::Same(project.Root, root)) {
      overlaps.push_back({project.Name, project.Root, ProjectOverlap::Relation::kSame});
    } else if (path::RelativeBelow(project.Root, root, rel)) {
      overlaps.push_back({project.Name, project.Root, ProjectOverlap::Relation::kInside});
    } else if (path::RelativeBelow(root, project.Root, rel)) {
      overlaps.push_back({project.Name, project.Root, ProjectOverlap::Relation::kAround});
    }
  }
  return overlaps;
}

Status refuseOverlaps(const std::string& root, const std::vector<ProjectOverlap>& overlaps) {
  if (overlaps.empty()) return Ok();
  // The error names one project, the first in the list, even when several overlap.
  const ProjectOverlap& first = overlaps.front();
  const std::string_view relation = first.How == ProjectOverlap::Relation::kSame ? "is"
                                    : first.How == ProjectOverlap::Relation::kInside
                                        ? "is inside"
                                        : "holds";
  return Fail(Error::Of(ErrOverlapsProject,
                        fmt::format("project folder {} {} the folder of project {}", Quote(root),
                                    relation, Quote(first.Project))));
}

}  // namespace kestrova
