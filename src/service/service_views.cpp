// The health report and the list views of projects and snapshots.

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "service/backup_move.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "project/rules.h"
#include "store/blob_read.h"
#include "store/catalogue.h"
#include "store/layout.h"
#include "store/project_state.h"
#include "store/repo_format.h"

namespace kestrova {

// The fields are zero-padded to a fixed width, so 7:08:09 on 5 March 2024 gives "2024-03-05
// 07:08:09". The text carries no time zone.
std::string localTimeText(Timestamp t) {
  const CivilTime c = platform::ToLocalCivil(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second);
}

namespace {

// A project without an entry gets a default ProjectHealth, so callers cannot tell "nothing
// recorded" from "recorded as default". The result is a copy and stays valid after the state is
// gone.
ProjectHealth healthOf(const AppState& state, const std::string& name) {
  const auto found = state.Projects.find(name);
  return found == state.Projects.end() ? ProjectHealth{} : found->second;
}

// Entries of a snapshot whose content is missing from the blobs folder.
size_t missingBlobs(const std::string& backupDir, const kestrova::Snapshot& snapshot) {
  const std::string blobs = PathsFor(backupDir).BlobsDir;
  size_t missing = 0;
  for (const auto& file : snapshot.Files) {
    // FindBlobFile accepts the plain or the compressed form. Any failed lookup counts as missing,
    // even one that failed for another reason than absence. Only the file's presence is tested,
    // not its content, and two entries sharing one lost blob count twice.
    if (!FindBlobFile(path::Join(blobs, path::FromSlash(file.BlobPath)))) ++missing;
  }
  return missing;
}

// Runs every check even after one has failed, so the flags and the snapshot count are filled in as
// far as possible. Problems end up in the returned status, never as a failure of the function,
// which lets Doctor go on to the next project.
ProjectStatus doctorProject(const ProjectConfig& project,
                            const std::vector<UnfinishedMove>& unfinished) {
  ProjectStatus status{.Name = project.Name,
                       .Root = project.Root,
                       .BackupDir = project.BackupDir,
                       .IncludeExt = project.IncludeExt,
                       .ExcludeDirs = project.ExcludeDirs,
                       .Paused = project.Paused};
  // Keeps the first error only: once LastError is filled, later calls do nothing. The order of the
  // checks below therefore decides which problem is shown, and moving one changes the report.
  const auto note = [&status](const Error& error) {
    if (status.LastError.empty()) status.LastError = error.Message();
  };
  // An interrupted move explains a missing folder better than the error of looking at it.
  for (const UnfinishedMove& move : unfinished) {
    if (move.project == project.Name) note(Error(move.Describe()));
  }
  // A root that exists but is no folder is not OK, yet there is no error to tell.
  if (auto root = platform::Stat(project.Root)) {
    // A path that exists but is a plain file leaves SourceOK false with LastError untouched.
    status.SourceOK = root->IsDir();
  } else {
    note(root.error());
  }
  if (auto backup = platform::Stat(project.BackupDir)) {
    status.BackupOK = backup->IsDir();
  } else {
    note(backup.error());
  }
  // Tried even when the folder check failed; its error then stays hidden behind the one noted
  // earlier.
  auto manifests = ListSnapshots(project.BackupDir);
  if (manifests) {
    status.Snapshots = static_cast<int64_t>(manifests->size());
  } else {
    note(manifests.error());
  }
  // A state or newest manifest that cannot be read stops every snapshot or restore of it.
  if (status.BackupOK) {
    // The loaded state is dropped, as only its error matters here. A missing backup folder skips
    // this step.
    if (auto state = LoadState(PathsFor(project.BackupDir)); !state) note(state.error());
  }
  if (manifests && !manifests->empty()) {
    // The list runs from oldest to newest, so the last manifest is the newest. Older snapshots are
    // not examined, which keeps the check to one manifest and its blobs.
    auto newest = LoadSnapshot(manifests->back());
    if (!newest) {
      note(Error::Wrap("load snapshot " + path::Base(manifests->back()), newest.error()));
    } else if (const size_t missing = missingBlobs(project.BackupDir, *newest); missing > 0) {
      // With 3 of 120 entries lacking their blob, the text ends "lacks the content of 3 of its 120
      // file(s)".
      note(Error(fmt::format("snapshot {} lacks the content of {} of its {} file(s)", newest->ID,
                             missing, newest->Files.size())));
    }
  }
  // The skip list comes from the same rules FromConfig builds for the project, so a note appears
  // only for a folder those rules really leave out.
  for (const std::string& skipped : FromConfig(project).SkipDirs) {
    // Both sides must be in cleaned form for the comparison to match. If the backup folder and the
    // backup root are the same path, the note calls it "folder".
    const bool folder = skipped == path::Clean(project.BackupDir);
    if (!folder && skipped != path::Clean(project.BackupRoot)) continue;  // the program's own
    status.Notes.push_back(fmt::format(
        "the backup {} {} lies inside the project root; snapshots and the watch leave it out",
        folder ? "folder" : "root", skipped));
  }
  return status;
}

}  // namespace

std::string localizeSnapshotReason(std::string_view reason) {
  // Matching ignores surrounding blanks, so " manual " is still shown as a manual backup, and a
  // reason made only of blanks counts as empty.
  const std::string_view trimmed = TrimSpace(reason);
  if (trimmed == "manual" || trimmed == "界面手动快照") return "手动备份";
  if (trimmed == "fsnotify") return "文件变化";
  if (trimmed == "startup-scan") return "启动扫描";
  if (trimmed == "periodic-scan") return "定时扫描";
  if (trimmed == kBeforeRestoreReason) return "恢复前自动保存";
  if (trimmed.empty()) return "未知原因";
  // An unknown reason is shown as it was recorded, blanks included, rather than hidden behind a
  // general label.
  return std::string(reason);
}

// Failing to load the configuration, select the projects, find the unfinished moves or load the
// app state ends the whole report. Trouble within a single project does not, since doctorProject
// records it in that project's status.
Result<DoctorReport> Service::Doctor(std::string_view name) {
  impl->callObserver("Doctor");
  TRY_ASSIGN(LoadedConfig loaded, Load());
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, selectProjects(loaded.config, name));
  TRY_ASSIGN(const std::vector<UnfinishedMove> unfinished, FindUnfinishedMoves(loaded.config));
  TRY_ASSIGN(const LoadedAppState state, kestrova::LoadAppState());
  DoctorReport report;
  report.Statuses.reserve(projects.size());
  for (const ProjectConfig& project : projects) {
    report.Statuses.push_back(doctorProject(project, unfinished));
    report.Statuses.back().Health = healthOf(state.state, project.Name);
  }
  for (const UnfinishedMove& move : unfinished) {
    // A move tied to no project cannot appear in any status above, so it is told in the report's
    // own notes.
    if (move.project.empty()) report.Notes.push_back(move.Describe());
  }
  // Moved out last, because selecting the projects and finding the moves both read loaded.config;
  // moving it earlier would leave them an emptied one.
  report.ConfigPath = std::move(loaded.path);
  report.Loaded = std::move(loaded.config);
  return report;
}

Result<std::vector<ProjectConfig>> Service::ListProjects() {
  impl->callObserver("ListProjects");
  TRY_ASSIGN(LoadedConfig loaded, Load());
  // The explicit move matters: a member of a local is not moved implicitly on return, so the
  // vector would be copied.
  return std::move(loaded.config.Projects);
}

Result<std::vector<ProjectListItem>> Service::ListProjectItems() {
  impl->callObserver("ListProjectItems");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  // A list without health is better than none: the runtime state is no settings file.
  auto state = kestrova::LoadAppState();
  // The failure is only logged. Each item then keeps its default health, as the test of state in
  // the loop skips the lookup.
  if (!state) impl->logBackend("read app state failed err={}", state.error().Message());
  std::vector<ProjectListItem> items;
  items.reserve(loaded.config.Projects.size());
  for (const ProjectConfig& project : loaded.config.Projects) {
    ProjectListItem item{.Name = project.Name,
                         .Root = project.Root,
                         .BackupDir = project.BackupDir,
                         .Status = projectStatus(project),
                         .Paused = project.Paused,
                         .Activity = impl->runtime.projectActivity(project.Name)};
    if (state) item.Health = healthOf(state->state, project.Name);
    // A format that cannot be read leaves the item's default in place and does not drop the row.
    if (auto format = ReadRepoFormat(project.BackupDir)) item.Format = static_cast<int64_t>(*format);
    // An unreadable backup folder shows as no snapshots; the row stays.
    if (auto stats = SnapshotStats(project.BackupDir)) {
      item.Snapshots = stats->Count;
      item.LastSnapshot = stats->LatestID;
      // The time is derived from the ID itself, so no manifest is opened for it; an ID that does
      // not parse leaves the default time.
      if (auto at = ParseSnapshotID(stats->LatestID)) item.LastSnapshotAt = *at;
    }
    items.push_back(std::move(item));
  }
  // Sorting ignores case, and the stable sort keeps configuration order for names that then
  // compare equal: "Beta", "alpha", "ALPHA" become "alpha", "ALPHA", "Beta".
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return ToLower(a.Name) < ToLower(b.Name);
  });
  return items;
}

Result<std::vector<SnapshotSummaryView>> Service::ListSnapshots(std::string_view name,
                                                                const SnapshotListFilter& filter) {
  impl->callObserver("ListSnapshots");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const std::vector<std::string> manifests, kestrova::ListSnapshots(project.BackupDir));
  // The set holds views into project's strings, so project must outlive it and its pinned list
  // must not change while the set is in use.
  const std::unordered_set<std::string_view> pinned(project.PinnedSnapshots.begin(),
                                                    project.PinnedSnapshots.end());
  // Which versions were kept before a mass loss; a list without them is better than none.
  std::map<std::string, int64_t> lostAfter;
  if (auto state = kestrova::LoadAppState()) {
    // The loop binds to a member of the temporary that healthOf returns, which keeps the whole
    // temporary alive until the loop ends.
    for (const KeptBeforeLoss& kept : healthOf(state->state, project.Name).Kept) {
      // If a kept ID occurs more than once, the last entry's count wins.
      lostAfter[kept.KeptID] = kept.Lost;
    }
  }
  std::vector<SnapshotSummaryView> views;
  views.reserve(manifests.size());
  // Walked backwards to put the newest snapshot first. One head that cannot be read fails the
  // whole list, unlike the app state above.
  for (auto it = manifests.rbegin(); it != manifests.rend(); ++it) {
    // Only the head: a list of a large project's snapshots must not decode every file entry.
    TRY_ASSIGN(const SnapshotHead snapshot, LoadSnapshotHead(*it));
    // A snapshot without Git details is filtered out too, as is one whose uncommitted count is 0.
    if (filter.UncommittedOnly && !(snapshot.Git && snapshot.Git->Uncommitted > 0)) continue;
    // The view carries the reason twice: Reason is the text to show, RecordedReason the stored
    // value for callers that need to compare it.
    views.push_back(SnapshotSummaryView{.ID = snapshot.ID,
                                        .CreatedAt = localTimeText(snapshot.CreatedAt),
                                        .Reason = localizeSnapshotReason(snapshot.Reason),
                                        .FileCount = snapshot.Summary.FileCount,
                                        .AddedCount = snapshot.Summary.AddedCount,
                                        .ChangedCount = snapshot.Summary.ChangedCount,
                                        .DeletedCount = snapshot.Summary.DeletedCount,
                                        .Pinned = pinned.contains(snapshot.ID),
                                        .LostAfter = lostAfter.contains(snapshot.ID)
                                                         ? lostAfter.at(snapshot.ID)
                                                         : 0,
                                        .RecordedReason = snapshot.Reason,
                                        .Git = snapshot.Git});
  }
  return views;
}

}  // namespace kestrova
