// Comparing two versions of a project, or a version with the project folder now.

#include "service/file_differences.h"
#include "service/project_paths.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "store/catalogue.h"
#include "store/version_lists.h"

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
  Comparison comparison{.From = request.From, .To = request.To};
  ProgressMeter meter(control);
  SharedFiles from;
  SharedFiles to;  // none: the folder now
  if (request.To.empty()) {
    TRY_ASSIGN(kestrova::Snapshot version, LoadSnapshotByID(project.BackupDir, request.From));
    TRY_ASSIGN(comparison.Files, folderDifferences(version, project.Root, FromConfig(project),
                                                   selected, control));
    from = std::make_shared<const std::vector<SnapshotFile>>(std::move(version.Files));
  } else {
    // Only the selected files of the two lists are kept, and a base they share is read once.
    TRY(ForEachVersionListOf(
        project.BackupDir, {request.From, request.To}, selected,
        [&](const VersionList& version) {
          if (version.head.ID == request.From) from = version.files;
          if (version.head.ID == request.To) to = version.files;
          return Ok();
        },
        meter));
    if (!from || !to) return Fail(Error::Of(ErrNotFound, "snapshot to compare not found"));
    comparison.Files = versionDifferences(*from, *to, selected);
  }
  if (!request.Lines) return comparison;
  meter.Phase(ProgressPhase::kCompare, comparison.Files.size());
  const DifferenceSides sides{project.BackupDir, *from, to.get(), project.Root};
  for (FileDifference& difference : comparison.Files) {
    TRY(meter.CheckStop());
    TRY_WRAP("compare " + difference.Path, addLineDifferences(sides, difference));
    meter.AddFiles();
  }
  return comparison;
}

}  // namespace kestrova
