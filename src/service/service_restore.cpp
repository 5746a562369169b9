// Restores: the plan of what a restore would do, and carrying it out, keeping the work in the
// project folder first when asked.

#include <fmt/format.h>

#include <optional>
#include <unordered_set>

#include "service/project_selection.h"
#include "service/service_impl.h"
#include "platform/path.h"
#include "base/text.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "restore/snapshot_index.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"

namespace kestrova {
namespace {

// The chosen files: paths name manifest entries and are used exactly as given (a name may
// begin or end with a blank). Empty entries, and blank ones that name no file of the
// snapshot, are no choice.
std::vector<std::string> selectedFiles(const Snapshot& snapshot,
                                       const std::vector<std::string>& paths) {
  std::optional<restore::SnapshotIndex> index;  // built at the first blank path, if any
  std::vector<std::string> selected;
  selected.reserve(paths.size());
  for (const std::string& relPath : paths) {
    if (TrimSpace(relPath).empty()) {
      if (!index) index.emplace(snapshot);
      if (index->Find(relPath) == nullptr) continue;
    }
    selected.push_back(relPath);
  }
  return selected;
}

// Whether `target` is the project's folder or lies below it.
bool inProjectFolder(const ProjectConfig& project, const std::string& target) {
  std::string below;
  return path::Same(target, project.Root) ||
         path::RelativeBelow(path::Clean(project.Root), path::Clean(target), below);
}

// The whole-version and one-file options of a request.
restore::Options wholeOptions(const ProjectConfig& project, const RestoreRequest& request) {
  return restore::Options{.ProjectRoot = project.Root,
                          .BackupDir = project.BackupDir,
                          .Rules = FromConfig(project),
                          .File = request.Scope == RestoreScope::kOneFile ? request.File : "",
                          .Destination = std::string(TrimSpace(request.Destination)),
                          .DeleteExtra = request.Scope == RestoreScope::kWhole &&
                                         request.DeleteExtra};
}

// The file or folder a request writes: the destination a person typed (trimmed), or the
// project folder (one file: its place there) when blank.
std::string targetOf(const ProjectConfig& project, const RestoreRequest& request) {
  const std::string_view destination = TrimSpace(request.Destination);
  if (!destination.empty()) return std::string(destination);
  if (request.Scope == RestoreScope::kOneFile) return path::Join(project.Root, request.File);
  return project.Root;
}

// The differences between the project folder and `snapshot`, as a change restore sees them.
Result<SnapshotChangePlan> projectChanges(const ProjectConfig& project, const Snapshot& snapshot,
                                          const std::string& target,
                                          const OperationControl& control) {
  // Extras are deleted only in the project's own folder, never in a folder chosen elsewhere.
  return buildSnapshotChangePlan(snapshot, target, path::Same(target, project.Root),
                                 FromConfig(project), control);
}

// Whether the project folder holds work that its newest version lacks.
Result<bool> holdsUnsavedWork(const ProjectConfig& project, const OperationControl& control) {
  TRY_ASSIGN(const SnapshotCount stats, SnapshotStats(project.BackupDir));
  if (stats.LatestID.empty()) return false;
  TRY_ASSIGN(const Snapshot newest, LoadSnapshotByID(project.BackupDir, stats.LatestID));
  TRY_ASSIGN(const SnapshotChangePlan changes,
             projectChanges(project, newest, project.Root, control));
  return !changes.Restore.empty() || !changes.Delete.empty();
}

// How many of the existing targets of a whole restore already hold the version's content.
Result<int64_t> unchangedTargets(const ProjectConfig& project, const Snapshot& snapshot,
                                 const RestorePlan& plan, const OperationControl& control) {
  TRY_ASSIGN(const SnapshotChangePlan differing,
             buildSnapshotChangePlan(snapshot, plan.Target, false, FromConfig(project), control));
  std::unordered_set<std::string> differs;
  for (const std::string& rel : differing.Restore) differs.insert(path::Join(plan.Target, rel));
  int64_t unchanged = 0;
  for (const std::string& target : plan.Preview.Overwrite) {
    if (!differs.contains(path::Clean(target))) ++unchanged;
  }
  return unchanged;
}

}  // namespace

Result<RestorePlan> Service::PlanRestore(const RestoreRequest& request,
                                         const OperationControl& control) {
  impl->callObserver("PlanRestore");
  TRY_ASSIGN(const ProjectSnapshot loaded,
             impl->loadProjectSnapshot(request.Project, request.SnapshotID));
  const ProjectConfig& project = loaded.project;
  RestorePlan plan{.Request = request, .Target = targetOf(project, request)};
  plan.IntoProject = inProjectFolder(project, plan.Target);
  switch (request.Scope) {
    case RestoreScope::kWhole:
    case RestoreScope::kOneFile: {
      TRY_ASSIGN(plan.Preview,
                 restore::BuildPreview(loaded.snapshot, wholeOptions(project, request), control));
      if (request.Scope == RestoreScope::kWhole && !plan.Preview.Overwrite.empty()) {
        TRY_ASSIGN(plan.Unchanged, unchangedTargets(project, loaded.snapshot, plan, control));
      }
      break;
    }
    case RestoreScope::kChanges: {
      TRY_ASSIGN(plan.Changes, projectChanges(project, loaded.snapshot, plan.Target, control));
      break;
    }
    case RestoreScope::kChosenFiles: {
      plan.Chosen = selectedFiles(loaded.snapshot, request.Files);
      if (plan.Chosen.empty()) return Fail("no files selected");
      break;
    }
  }
  if (plan.IntoProject && !plan.NothingToDo()) {
    TRY_ASSIGN(plan.UnsavedWork, holdsUnsavedWork(project, control));
  }
  return plan;
}

Result<RestoreOutcome> Service::ApplyRestore(const RestorePlan& plan, bool keepFirst,
                                             const OperationControl& control) {
  impl->callObserver("ApplyRestore");
  const RestoreRequest& request = plan.Request;
  TRY_ASSIGN(const ProjectSnapshot loaded,
             impl->lockProjectSnapshot(request.Project, request.SnapshotID, control));
  const ProjectConfig& project = loaded.project;
  const ProjectLock& lock = *loaded.lock;
  const std::string target = targetOf(project, request);
  RestoreOutcome outcome;
  if (keepFirst && inProjectFolder(project, target)) {
    // Written only when the folder differs from the newest version.
    auto kept = AutoSnapshotProject(project, kBeforeRestoreReason, lock, control);
    if (kept) {
      outcome.KeptID = kept->ID;
      impl->logBackend("before-restore snapshot project={} id={}", project.Name, kept->ID);
    } else if (!kept.error().Is(ErrNoChanges)) {
      return FailWrap("keep the current files before restoring", kept.error());
    }
  }
  switch (request.Scope) {
    case RestoreScope::kWhole:
    case RestoreScope::kOneFile: {
      TRY_ASSIGN(outcome.Preview,
                 restore::Apply(loaded.snapshot, wholeOptions(project, request), lock, control));
      break;
    }
    case RestoreScope::kChanges: {
      TRY_ASSIGN(outcome.Changes, projectChanges(project, loaded.snapshot, target, control));
      if (outcome.Changes.Restore.empty() && outcome.Changes.Delete.empty()) break;
      TRY(restore::RestoreFiles(loaded.snapshot, project.BackupDir, target,
                                outcome.Changes.Restore, outcome.Changes.Delete, lock, control));
      break;
    }
    case RestoreScope::kChosenFiles: {
      const std::vector<std::string> chosen = selectedFiles(loaded.snapshot, request.Files);
      if (chosen.empty()) return Fail("no files selected");
      TRY(restore::RestoreFiles(loaded.snapshot, project.BackupDir, target, chosen, {}, lock,
                                control));
      outcome.ChosenRestored = chosen.size();
      break;
    }
  }
  return outcome;
}

}  // namespace kestrova
