#include "retention/retention.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "retention/orphan_blobs.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"
#include "store/listed_blobs.h"
#include "store/project_lock.h"

namespace kestrova::retention {
namespace {

// A manifest's ID is its file name without ".json".
std::string idOf(const std::string& manifest) {
  std::string name = path::Base(manifest);
  return name.substr(0, name.size() - path::Ext(name).size());
}

// A manifest that is already gone counts as removed.
Status removeManifest(const std::string& manifest, bool missingIsRemoved) {
  auto removed = platform::Remove(manifest);
  if (!removed && !(missingIsRemoved && removed.error().IsNotExist())) {
    return FailWrap("remove snapshot " + path::Base(manifest), removed.error());
  }
  return Ok();
}

// Deletes the hidden bases that none of the snapshots kept is rebuilt from.
Status dropUnneededBases(const Paths& paths, const NeededBases& needed) {
  if (needed.unknown) return Ok();
  TRY_ASSIGN_WRAP(const auto entries, "read snapshots dir", platform::ReadDir(paths.SnapshotsDir));
  for (const auto& entry : entries) {
    if (entry.kind == platform::FileKind::kDirectory || path::Ext(entry.name) != ".base") continue;
    if (needed.Contains(idOf(entry.name))) continue;
    TRY(removeManifest(path::Join(paths.SnapshotsDir, entry.name), true));
  }
  return Ok();
}

// Removes the snapshots `removed`, some of `manifests`. One that a delta among the others is
// rebuilt from stays as a hidden base (as does every one while a header cannot be read); the
// hidden bases no longer needed go.
Status removeSnapshots(const Paths& paths, const std::vector<std::string>& manifests,
                       const std::vector<std::string>& removed, bool missingIsRemoved) {
  std::vector<std::string> kept;
  std::set_difference(manifests.begin(), manifests.end(), removed.begin(), removed.end(),
                      std::back_inserter(kept));
  const NeededBases needed = BasesNeededBy(kept);
  // Newest first: a delta is newer than its base, so a run cut short never leaves a delta
  // that was to go without the base it was to go with.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    const std::string& manifest = *it;
    const std::string id = idOf(manifest);
    if (!needed.unknown && !needed.Contains(id)) {
      TRY(removeManifest(manifest, missingIsRemoved));
      continue;
    }
    auto hidden = platform::Rename(manifest, HiddenBasePath(paths.SnapshotsDir, id));
    if (!hidden && !(missingIsRemoved && hidden.error().IsNotExist())) {
      return FailWrap("remove snapshot " + path::Base(manifest), hidden.error());
    }
  }
  return dropUnneededBases(paths, needed);
}

// Removed manifests must stay removed before the blobs only they named are deleted.
Status syncRemovals(const Paths& paths) {
  TRY_WRAP("sync snapshots dir", platform::SyncDir(paths.SnapshotsDir));
  return Ok();
}

// Which orphan blobs a removal collects: none, every one (a walk of the blobs folder), or only
// among the blobs the removed snapshots named.
struct Collection {
  bool full = false;
  std::optional<BlobSet> among;
};

// A collection stopped on request says what is done: the manifests are removed and the state
// matches them; blobs only they named may remain until the next collection.
Status stoppedAfter(int64_t removed, Status collected) {
  if (collected || !collected.error().Is(ErrStopped)) return collected;
  return Fail(Error::Of(ErrStopped, fmt::format("cleanup stopped after removing {} snapshot(s); "
                                                "unreferenced blobs are collected next time",
                                                removed)));
}

// Blobs are collected before the state is written: on a full disk the deletions make the
// room that the write needs. The state is still brought in line when the collection fails
// (an unreadable manifest, or a stop); the collection's error comes second. A crash in between
// leaves a state naming blobs that are gone, which the next snapshot stores again from the
// files.
Status collectThenRefresh(const Paths& paths, const StateHead& state, const Collection& collect,
                          int64_t removed, const OperationControl& control) {
  Status collected = Ok();
  if (collect.among) {
    collected = collectOrphansAmong(paths.ProjectDir, *collect.among, control);
  } else if (collect.full) {
    collected = pruneOrphanBlobs(paths.ProjectDir, control);
  }
  TRY(refreshStateAfterPrune(paths, state));
  return stoppedAfter(removed, collected);
}

// What removing `removed` can leave unreferenced, read before they go; a full collection when
// one of them cannot be read.
Collection amongBlobsOf(const Paths& paths, const std::vector<std::string>& removed) {
  auto named = blobsNamedBy(paths.ProjectDir, removed);
  if (!named) return Collection{true, std::nullopt};
  return Collection{true, std::move(*named)};
}

}  // namespace

Status refreshStateAfterPrune(const Paths& paths, const StateHead& state) {
  TRY_ASSIGN_WRAP(const auto manifests, "list snapshots after prune",
                  ListSnapshots(paths.ProjectDir));
  // A state that is right already is not rewritten, which needs no free space.
  if (manifests.empty()) {
    if (state.LastSnapshotID.empty() && state.FileCount == 0 &&
        platform::Exists(paths.StateFile)) {
      return Ok();
    }
    return SaveState(paths, ProjectState{state.ProjectName, state.LastScanAt, "", {}});
  }
  // Only the head of the newest manifest is read unless the state must be rewritten from it:
  // a watch prunes after every snapshot, nearly always finding the state right.
  TRY_ASSIGN_WRAP(const SnapshotHead head, "load latest snapshot after prune",
                  LoadSnapshotHead(manifests.back()));
  if (stateDescribes(state, head)) return Ok();
  TRY_ASSIGN_WRAP(const Snapshot latest, "load latest snapshot after prune",
                  LoadSnapshot(manifests.back()));
  return SaveStateOf(paths, state.ProjectName, latest);
}

Result<int64_t> PruneSnapshots(const ProjectConfig& project, int64_t keepRecent,
                               bool respectPinned, const ProjectLock& lock,
                               const OperationControl& control) {
  TRY_ASSIGN(const Paths paths, EnsureProjectLayout(project, lock));
  TRY_ASSIGN(const StateHead state, LoadStateHead(paths));
  TRY_ASSIGN(const auto manifests, ListSnapshots(paths.ProjectDir));

  int64_t remove = static_cast<int64_t>(manifests.size()) - std::max<int64_t>(keepRecent, 0);
  if (remove <= 0) {
    if (!respectPinned) TRY(dropUnneededBases(paths, BasesNeededBy(manifests)));
    TRY(collectThenRefresh(paths, state, Collection{!respectPinned, std::nullopt}, 0, control));
    return 0;
  }

  std::unordered_set<std::string> pinned;
  if (respectPinned) pinned.insert(project.PinnedSnapshots.begin(), project.PinnedSnapshots.end());
  std::vector<std::string> chosen;
  for (const std::string& manifest : manifests) {
    if (remove <= 0) break;
    if (pinned.contains(idOf(manifest))) continue;
    chosen.push_back(manifest);
    --remove;
  }
  const auto removed = static_cast<int64_t>(chosen.size());
  // An explicit cleanup (pins not respected) walks every blob, which also finds what a crashed
  // snapshot left; the automatic prune after each snapshot looks only at what it removed.
  Collection collect{removed > 0 || !respectPinned, std::nullopt};
  if (removed > 0 && respectPinned) collect = amongBlobsOf(paths, chosen);
  if (removed > 0) {
    TRY(removeSnapshots(paths, manifests, chosen, true));
    TRY(syncRemovals(paths));
  }
  TRY(collectThenRefresh(paths, state, collect, removed, control));
  return removed;
}

Result<int64_t> Apply(const ProjectConfig& project, const ProjectLock& lock) {
  return PruneSnapshots(project, project.KeepRecent, true, lock);
}

Status DeleteSnapshot(const ProjectConfig& project, const std::string& snapshotID,
                      const ProjectLock& lock, const OperationControl& control) {
  TRY_ASSIGN(const Paths paths, EnsureProjectLayout(project, lock));
  TRY_ASSIGN(const StateHead state, LoadStateHead(paths));
  TRY_ASSIGN(const auto manifests, ListSnapshots(paths.ProjectDir));
  const auto found = std::find_if(manifests.begin(), manifests.end(),
                                  [&](const std::string& m) { return idOf(m) == snapshotID; });
  if (found == manifests.end()) {
    return Fail(Error::Of(ErrNotFound, fmt::format("snapshot {} not found", Quote(snapshotID))));
  }
  const Collection collect = amongBlobsOf(paths, {*found});
  TRY(removeSnapshots(paths, manifests, {*found}, false));
  TRY(syncRemovals(paths));
  return collectThenRefresh(paths, state, collect, 1, control);
}

}  // namespace kestrova::retention
