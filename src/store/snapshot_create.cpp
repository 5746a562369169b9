#include "store/snapshot_create.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>

#include "base/diagnostics.h"
#include "base/parallel.h"
#include "platform/path.h"
#include "base/text.h"
#include "config/config.h"
#include "git/work_tree_context.h"
#include "platform/dir_handle.h"
#include "platform/file.h"
#include "project/rules.h"
#include "store/blob_store.h"
#include "store/compact_snapshot.h"
#include "store/layout.h"
#include "store/project_lock.h"
#include "store/project_state.h"
#include "store/repo_format.h"
#include "store/temp_files.h"

namespace kestrova {
namespace {

// Now, moved on to the next millisecond while a manifest of that ID exists: IDs keep only
// milliseconds, and two snapshots must never share a manifest file. Runs under the lock.
Timestamp uniqueCreationTime(const Paths& paths) {
  for (;;) {
    const Timestamp now = Timestamp::Now();
    const std::string id = FormatSnapshotID(now);
    // A hidden base keeps its ID too.
    if (!platform::Exists(path::Join(paths.SnapshotsDir, id + ".json")) &&
        !platform::Exists(HiddenBasePath(paths.SnapshotsDir, id))) {
      return now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Collected {
  std::vector<SnapshotFile> files;
  int64_t added = 0;
  int64_t changed = 0;
  size_t known = 0;  // files the state had
};

// What this snapshot holds and how it differs from the state.
struct Changes {
  std::vector<SnapshotFile> files;  // ascending byte order of RelPath
  std::vector<std::string> deleted;
  int64_t added = 0;
  int64_t changed = 0;
  bool hadSnapshot = false;
};

// Copying contents is most of a first snapshot's work, so a few files are stored at a time.
// Two copies of one content race harmlessly: the second finds the blob in place.
constexpr unsigned kMaxWorkers = 4;
constexpr size_t kMaxFilesPerTask = 32;

// How one candidate compares with the state; kGone: it could not be read as a file any more.
enum class Seen : unsigned char { kAdded, kSame, kChanged, kGone };

// Why a file that the scan met is no longer there to back up, judged by the error of opening
// it, or empty when that error means something else: it was deleted since the scan (or, for a
// followed link, its target), it or a folder on its way became a link or a file, or it became
// a pipe, device or folder. Such a file is left out as if the scan had not met it.
std::string_view leftSinceScan(const Error& openError) {
  if (openError.Is(platform::ErrNotRegularFile)) return "special-file";
  const std::error_code code = openError.Code();
  if (openError.IsNotExist() || openError.Is(platform::ErrLinkOnPath) ||
      code == std::errc::not_a_directory || code == std::errc::too_many_symbolic_link_levels) {
    return "vanished";
  }
  return {};
}

// What every file of one snapshot is stored against.
struct StoreContext {
  const Paths& paths;
  const ProjectState& state;
  // Whether a link in the place of a file is read through; one in the place of a folder never
  // is, as the scan never enters one.
  bool followLinks;
  BlobEncoding encoding;
};

// "project folder <root> does not exist" for a does-not-exist error about the root.
Error projectFolderError(const std::string& root, const Error& error) {
  if (!error.IsNotExist()) return error;
  return Error::Wrap(fmt::format("project folder {} does not exist", root), error);
}

// Stores one candidate's content and describes it. The file is read only when the state does
// not vouch for its digest; then it is hashed while being copied, in one pass. It is opened
// below the project folder one folder at a time (`folders`), so what is read is the project's
// file, whatever links took the place of a folder or the file since the scan.
Status collectFile(const StoreContext& context, platform::FolderCursor& folders,
                   Candidate& candidate, SnapshotFile& file, Seen& seen, ProgressMeter& meter) {
  const ProjectState& state = context.state;
  TRY(meter.CheckStop());
  // The entry takes over the candidate's path: a large project's scan and entries together are
  // much of a snapshot's memory.
  file = SnapshotFile{std::move(candidate.RelPath), candidate.Size, candidate.ModTime, {}, {}};
  const auto previous = state.Files.find(file.RelPath);
  const bool known = previous != state.Files.end();
  if (known && !candidate.NeedsHash) file.Hash = previous->second.Hash;
  std::string_view left;
  const SourceOpener openSource = [&]() -> Result<platform::File> {
    auto opened = [&]() -> Result<platform::File> {
      TRY_ASSIGN(const platform::FolderCursor::Place place, folders.Locate(file.RelPath, false));
      return place.folder->OpenRead(place.name, context.followLinks);
    }();
    if (!opened) left = leftSinceScan(opened.error());
    return opened;
  };
  Result<BlobRef> stored =
      file.Hash.empty()
          ? storeBlob(context.paths.BlobsDir, openSource, context.encoding, &meter)
          : ensureBlob(context.paths.BlobsDir, openSource, file.Hash, context.encoding, &meter);
  if (!stored) {
    if (left.empty()) return Fail(stored.error());
    Diagnostic(fmt::format("snapshot skip {} path={}", left, Quote(file.RelPath)));
    seen = Seen::kGone;
    return Ok();
  }
  BlobRef& blob = *stored;
  // What was read is what the blob holds; the listing may be older than that. A link keeps
  // its own size and time, which is what the next scan compares.
  if (blob.Read) {
    if (!candidate.IsLink) {
      file.Size = blob.Read->Size;
      file.ModTime = blob.Read->ModTime;
    }
    file.Hash = std::move(blob.Read->Hash);
  }
  file.BlobPath = path::ToSlash(blob.RelPath);
  std::string().swap(candidate.AbsPath);
  seen = !known                               ? Seen::kAdded
         : previous->second.Hash == file.Hash ? Seen::kSame
                                              : Seen::kChanged;
  meter.AddFiles();
  return Ok();
}

Result<Collected> collectFiles(const Paths& paths, const ProjectState& state, const Rules& rules,
                               ScanResult& scan, BlobEncoding encoding, ProgressMeter& meter) {
  meter.Phase(ProgressPhase::kStore, scan.Files.size());
  Collected out;
  auto root = platform::DirHandle::OpenExact(rules.Root);
  if (!root) {
    // A project folder that is a link yields no files; one gone since the scan is an error,
    // not a snapshot without files.
    if (scan.Files.empty() && !root.error().IsNotExist()) return out;
    return Fail(projectFolderError(rules.Root, root.error()));
  }
  const StoreContext context{paths, state, rules.FollowSymlinks, encoding};
  // One cursor per thread: each goes through the files of one folder after another.
  const unsigned workers = FileWorkers(kMaxWorkers);
  std::vector<platform::FolderCursor> folders;
  folders.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) folders.emplace_back(*root);
  out.files.resize(scan.Files.size());
  std::vector<Seen> seen(scan.Files.size());
  // Each task takes a run of consecutive files, which mostly share folders, so that each
  // cursor goes into few of them; runs are short enough to keep every thread busy.
  const size_t count = scan.Files.size();
  const size_t run = std::clamp<size_t>(count / (workers * 8), 1, kMaxFilesPerTask);
  const size_t tasks = (count + run - 1) / run;
  TRY(ParallelForWorkers(tasks, workers, [&](unsigned worker, size_t task) -> Status {
    const size_t end = std::min(count, (task + 1) * run);
    for (size_t i = task * run; i < end; ++i) {
      TRY(collectFile(context, folders[worker], scan.Files[i], out.files[i], seen[i], meter));
    }
    return Ok();
  }));
  size_t kept = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] == Seen::kGone) continue;
    if (seen[i] == Seen::kAdded) ++out.added;
    if (seen[i] == Seen::kChanged) ++out.changed;
    if (seen[i] != Seen::kAdded) ++out.known;
    if (kept != i) out.files[kept] = std::move(out.files[i]);
    ++kept;
  }
  out.files.resize(kept);
  std::sort(out.files.begin(), out.files.end(),
            [](const SnapshotFile& a, const SnapshotFile& b) { return a.RelPath < b.RelPath; });
  return out;
}

// Loads the state, scans and stores the contents. The state and the scan are large for a big
// project and are released before the manifest is encoded.
Result<Changes> collectChanges(const ProjectConfig& project, const Paths& paths,
                               BlobEncoding encoding, ProgressMeter& meter) {
  // The state is decoded while the folder is scanned: neither needs the other until the
  // candidates are compared with it. A state that cannot be read is the error reported first.
  meter.Phase(ProgressPhase::kScan);
  const Rules rules = FromConfig(project);
  Result<ProjectState> loaded;
  Result<ScanResult> scanned;
  TRY(ParallelFor(2, FileWorkers(2), [&](size_t task) -> Status {
    if (task == 0) {
      loaded = LoadState(paths);
      return loaded ? Ok() : Fail(loaded.error());
    }
    scanned = ProjectFiles({}, rules);
    return scanned ? Ok() : Fail(projectFolderError(rules.Root, scanned.error()));
  }));
  const ProjectState state = std::move(*loaded);
  ScanResult scan = std::move(*scanned);
  MarkChangedFiles(scan.Files, state.Files);
  TRY(meter.CheckStop());
  TRY_ASSIGN(Collected collected, collectFiles(paths, state, rules, scan, encoding, meter));
  Changes changes;
  // Paths are unique, so when every previous file was met again, none was deleted.
  if (collected.known != state.Files.size()) {
    changes.deleted = deletedPaths(state.Files, collected.files);
  }
  changes.files = std::move(collected.files);
  changes.added = collected.added;
  changes.changed = collected.changed;
  changes.hadSnapshot = !state.LastSnapshotID.empty();
  return changes;
}

// A snapshot killed while copying leaves a partial blob, up to the size of its largest file,
// that would otherwise stay until the next orphan collection. Tidying never stops a backup.
void removeDeadWritersFiles(const Paths& paths) {
  for (const std::string& dir : {paths.BlobsDir, paths.SnapshotsDir}) {
    if (Status removed = removeStaleTempFiles(dir); !removed) {
      Diagnostic(fmt::format("snapshot keeps temporary files dir={}: {}", Quote(dir),
                             removed.error().Message()));
    }
  }
}

// Where the project folder stands in git. A repository that cannot be read leaves the version
// without it: it never costs a backup.
std::optional<GitContext> gitContextOf(const std::string& root) {
  auto context = git::ReadWorkTreeContext(root);
  if (context) return std::move(*context);
  Diagnostic(fmt::format("snapshot without git context root={}: {}", Quote(root),
                         context.error().Message()));
  return std::nullopt;
}

}  // namespace

ProjectConfig normalizedProject(const ProjectConfig& cfg) {
  Config defaults;
  defaults.BackupRoot = cfg.BackupRoot.empty() ? DefaultBackupRoot() : cfg.BackupRoot;
  defaults.DebounceSeconds = 30;
  defaults.ScanIntervalSeconds = 300;
  ProjectConfig project = cfg;
  project.Normalize(defaults);
  return project;
}

std::vector<std::string> deletedPaths(const FileMetaMap& previous,
                                      const std::vector<SnapshotFile>& current) {
  std::unordered_set<std::string_view> present;
  present.reserve(current.size());
  for (const SnapshotFile& file : current) present.insert(file.RelPath);
  std::vector<std::string> deleted;
  for (const auto& [relPath, meta] : previous) {
    if (!present.contains(relPath)) deleted.push_back(relPath);
  }
  std::sort(deleted.begin(), deleted.end());
  return deleted;
}

Result<Snapshot> snapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                 bool requireChanges, const ProjectLock& lock,
                                 const OperationControl& control) {
  const ProjectConfig project = normalizedProject(cfg);
  TRY_ASSIGN(const Paths paths, EnsureProjectLayout(project, lock));
  TRY_ASSIGN(const RepoFormat format, ReadRepoFormat(paths.ProjectDir));
  removeDeadWritersFiles(paths);
  ProgressMeter meter(control);
  auto collected = collectChanges(project, paths,
                                  format == RepoFormat::kCompact ? BlobEncoding::kCompressWhenPays
                                                                 : BlobEncoding::kRaw,
                                  meter);
  if (!collected && collected.error().Is(ErrStopped)) {
    // Contents stored so far stay as unreferenced blobs until the next orphan collection.
    return Fail(Error::Of(ErrStopped, fmt::format("snapshot of project {} stopped; no snapshot written",
                                                  project.Name)));
  }
  TRY_ASSIGN(Changes changes, std::move(collected));
  if (requireChanges && changes.added == 0 && changes.changed == 0 && changes.deleted.empty() &&
      changes.hadSnapshot) {
    return Fail(ErrNoChanges);
  }

  // Blobs reach the disk before the manifest that names them: one flush for all of them,
  // including any left unflushed by an interrupted earlier run and reused here.
  TRY_WRAP("sync blobs", platform::SyncFileSystem(paths.BlobsDir));

  const Timestamp now = uniqueCreationTime(paths);
  Snapshot snapshot;
  snapshot.ID = FormatSnapshotID(now);
  snapshot.ProjectName = project.Name;
  snapshot.ProjectRoot = project.Root;
  snapshot.CreatedAt = now;
  snapshot.Reason = std::string(reason);
  snapshot.Summary = SnapshotSummary{static_cast<int64_t>(changes.files.size()), changes.added,
                                     changes.changed, static_cast<int64_t>(changes.deleted.size())};
  snapshot.Files = std::move(changes.files);
  snapshot.Deleted = std::move(changes.deleted);
  snapshot.Git = gitContextOf(project.Root);
  if (format == RepoFormat::kCompact) {
    TRY(saveCompactSnapshot(paths, snapshot));
  } else {
    TRY(saveSnapshot(paths, snapshot));
  }

  TRY(SaveStateOf(paths, project.Name, snapshot));
  return snapshot;
}

Result<Snapshot> SnapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                 const ProjectLock& lock, const OperationControl& control) {
  return snapshotProject(cfg, reason, false, lock, control);
}

Result<Snapshot> AutoSnapshotProject(const ProjectConfig& cfg, std::string_view reason,
                                     const ProjectLock& lock, const OperationControl& control) {
  return snapshotProject(cfg, reason, true, lock, control);
}

}  // namespace kestrova
