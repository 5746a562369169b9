// Comparing two versions of a project, or a version with the project folder now.

#include "service/file_differences.h"
#include "service/project_paths.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "store/catalogue.h"

namespace kestrova {
namespace {

// Selects the files `paths` name and everything below the folders they name; all for none.
PathSelection selectionOf(std::vector<std::string> paths) {
  return [paths = std::move(paths)](std::string_view relPath) {
    if (paths.empty()) return true;
    for (const std::string& wanted : paths) {
      if (relPath == wanted) return true;
      if (relPath.size() > wanted.size() && relPath.starts_with(wanted) &&
          relPath[wanted.size()] == '/') {
        return true;
      }
    }
    return false;
  };
}

}  // namespace

Result<Comparison> Service::Compare(const CompareRequest& request,
                                    const OperationControl& control) {
  impl->callObserver("Compare");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, request.Project));
  std::vector<std::string> paths;
  for (const std::string& path : request.Paths) {
    TRY_ASSIGN(paths.emplace_back(), relativeProjectPath(path));
  }
  const PathSelection selected = selectionOf(std::move(paths));
  TRY_ASSIGN(const kestrova::Snapshot from, LoadSnapshotByID(project.BackupDir, request.From));
  std::optional<kestrova::Snapshot> to;
  Comparison comparison{.From = request.From, .To = request.To};
  if (request.To.empty()) {
    TRY_ASSIGN(comparison.Files, folderDifferences(from, project.Root, FromConfig(project),
                                                   selected, control));
  } else {
    TRY_ASSIGN(to, LoadSnapshotByID(project.BackupDir, request.To));
    comparison.Files = versionDifferences(from, *to, selected);
  }
  if (!request.Lines) return comparison;
  ProgressMeter meter(control);
  meter.Phase(ProgressPhase::kCompare, comparison.Files.size());
  const DifferenceSides sides{project.BackupDir, from, to ? &*to : nullptr, project.Root};
  for (FileDifference& difference : comparison.Files) {
    TRY(meter.CheckStop());
    TRY_WRAP("compare " + difference.Path, addLineDifferences(sides, difference));
    meter.AddFiles();
  }
  return comparison;
}

}  // namespace kestrova
