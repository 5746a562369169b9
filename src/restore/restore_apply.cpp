#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/parallel.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "restore/restore_steps.h"
#include "store/blob_read.h"
#include "store/project_lock.h"

namespace kestrova::restore {
namespace {

Status restoreSingleFile(const Snapshot& snapshot, const Options& options,
                         ProgressMeter& meter) {
  TRY_ASSIGN(const SnapshotFile* entry, requestedFile(snapshot, options.File));
  TRY_ASSIGN(const std::string source, blobSourcePath(options.BackupDir, entry->BlobPath));
  TRY_ASSIGN(const SingleTarget target, singleFileTarget(*entry, options));
  TRY(checkBlob(source));
  meter.Phase(ProgressPhase::kRestore, 1, static_cast<uint64_t>(std::max<int64_t>(entry->Size, 0)));
  TargetTree tree(target.root);
  auto copied = copyBlob(source, tree, target.rel, &meter);
  if (!copied && IsLinkRefusal(copied.error())) {
    return LinkRefusals{.notWritten = {target.Path()}}.Outcome();
  }
  TRY(copied);
  meter.AddFiles();
  return Ok();
}

struct PlannedFile {
  std::string source;
  std::string rel;
  const SnapshotFile* entry;
  bool kept = false;  // the target already holds the recorded content
};

// Whether the target of `file` is a regular file with the size and modification time the
// snapshot recorded: such a file holds the recorded content, as a snapshot trusts its state,
// and is not written again. Anything else (no file, a link, a link on the way) is left to the
// copy, which writes it or refuses as usual.
bool holdsRecorded(TargetTree& tree, const PlannedFile& file) {
  const auto place = tree.Locate(file.rel, false);
  if (!place) return false;
  const auto existing = place->folder->Entry(place->name);
  return existing && existing->kind == platform::FileKind::kRegular &&
         existing->size == file.entry->Size && existing->modTime == file.entry->ModTime;
}

// Reading and decompressing blobs and writing targets overlap best on a few threads.
constexpr unsigned kMaxWorkers = 4;
constexpr size_t kMaxFilesPerTask = 32;

// Writes every planned file not kept, on a few threads, each going through runs of
// consecutive files (mostly of one folder) with a target tree of its own. Returns how many
// files are restored (kept ones included).
Result<uint64_t> copyPlanned(const std::vector<PlannedFile>& planned, const std::string& root,
                   ProgressMeter& meter, LinkRefusals& refused) {
  const unsigned workers = FileWorkers(kMaxWorkers);
  std::vector<std::unique_ptr<TargetTree>> trees;
  for (unsigned w = 0; w < std::max(workers, 1u); ++w) {
    trees.push_back(std::make_unique<TargetTree>(root));
  }
  std::mutex refusedMutex;
  std::atomic<uint64_t> done = 0;
  const size_t count = planned.size();
  const size_t run = std::clamp<size_t>(count / (std::max(workers, 1u) * 8), 1, kMaxFilesPerTask);
  const size_t tasks = (count + run - 1) / run;
  const Status copied = ParallelForWorkers(tasks, workers, [&](unsigned worker, size_t task) -> Status {
    for (size_t i = task * run; i < std::min(count, (task + 1) * run); ++i) {
      const PlannedFile& file = planned[i];
      TRY(meter.CheckStop());
      if (file.kept) {
        ++done;
        meter.AddBytes(static_cast<uint64_t>(std::max<int64_t>(file.entry->Size, 0)));
        meter.AddFiles();
        continue;
      }
      auto written = copyBlob(file.source, *trees[worker], file.rel, &meter);
      if (!written && !IsLinkRefusal(written.error())) return written;
      if (written) {
        ++done;
      } else {
        const std::lock_guard guard(refusedMutex);
        refused.notWritten.push_back(path::Join(root, file.rel));
      }
      meter.AddFiles();
    }
    return Ok();
  });
  if (!copied && copied.error().Is(ErrStopped)) {
    meter.Report();
    return Fail(stoppedAfter(done, count, "those are restored whole"));
  }
  TRY(copied);
  std::sort(refused.notWritten.begin(), refused.notWritten.end());
  return done.load();
}

Status restoreProject(const Snapshot& snapshot, const Options& options, ProgressMeter& meter) {
  const std::string root = targetRoot(options);
  std::vector<PlannedFile> planned;
  planned.reserve(snapshot.Files.size());
  uint64_t bytes = 0;
  for (const SnapshotFile& entry : snapshot.Files) {
    TRY_ASSIGN(std::string source, blobSourcePath(options.BackupDir, entry.BlobPath));
    TRY_ASSIGN(std::string rel, entryRelPath(entry.RelPath));
    planned.push_back(PlannedFile{std::move(source), std::move(rel), &entry});
    bytes += std::max<int64_t>(entry.Size, 0);
  }
  TargetTree tree(root);
  // Only the blobs of files to be written are needed.
  for (PlannedFile& file : planned) {
    file.kept = holdsRecorded(tree, file);
    if (!file.kept) TRY(checkBlob(file.source));
  }

  meter.Phase(ProgressPhase::kRestore, planned.size(), bytes);
  LinkRefusals refused;
  TRY_ASSIGN(const uint64_t done, copyPlanned(planned, root, meter, refused));
  if (options.DeleteExtra) {
    if (meter.StopRequested()) {
      meter.Report();
      return Fail(stoppedAfter(done, planned.size(),
                               "those are restored whole, no extra file deleted"));
    }
    // Computed again now that the snapshot's files are in place.
    TRY_ASSIGN(const Preview after, buildProjectPreview(snapshot, options));
    for (const std::string& extra : after.Delete) {
      std::string rel;
      if (!path::RelativeBelow(root, extra, rel)) {
        return Fail(fmt::format("delete extra file {}: outside the target", extra));
      }
      auto removed = tree.Remove(rel);
      if (removed || removed.error().IsNotExist()) continue;
      if (!IsLinkRefusal(removed.error())) {
        return FailWrap("delete extra file " + extra, removed.error());
      }
      refused.notDeleted.push_back(extra);
    }
  }
  return refused.Outcome();
}

// "1 file not restored, ...: "a"" or "2 files ...: "a", "b"".
std::string refusalPart(const std::vector<std::string>& paths, std::string_view what,
                        std::string_view done) {
  std::vector<std::string> quoted;
  quoted.reserve(paths.size());
  for (const std::string& p : paths) quoted.push_back(Quote(p));
  return fmt::format("{} {}{} not {}, a folder on the path is a symbolic link: {}", paths.size(),
                     what, paths.size() == 1 ? "" : "s", done, Join(quoted, ", "));
}

}  // namespace

Error stoppedAfter(uint64_t done, size_t total, std::string_view outcome) {
  return Error::Of(ErrStopped,
                   fmt::format("restore stopped after {} of {} file(s); {}", done, total,
                               outcome));
}

Status checkBlob(const std::string& source) {
  TRY_WRAP("read blob " + source, FindBlobFile(source));
  return Ok();
}

Status copyBlob(const std::string& source, TargetTree& tree, const std::string& relPath,
                ProgressMeter* meter) {
  const std::string target = path::Join(tree.Root(), relPath);
  TRY_ASSIGN_WRAP(const BlobFile blob, "read blob " + source, FindBlobFile(source));
  TRY_ASSIGN_WRAP(const TargetTree::Place place, "create target dir", tree.Locate(relPath, true));
  const platform::DirHandle& folder = *place.folder;
  const auto existing = folder.Entry(place.name);
  // Readers of the target see the old or the new content, never a partly written file.
  const std::string temp = platform::TempName();
  TRY_ASSIGN_WRAP(platform::File out, "write target " + target, folder.CreateNew(temp, 0666));
  Status written = [&]() -> Status {
    const std::string readContext = "read blob " + source;
    const std::string writeContext = "write target " + target;
    if (existing && existing->kind == platform::FileKind::kRegular) {
      TRY_WRAP(writeContext, out.SetMode(existing->mode));
    }
    TRY(CopyBlobContent(blob, [&out](std::string_view piece) { return out.Write(piece); },
                        {.readContext = readContext, .writeContext = writeContext, .meter = meter}));
    TRY_WRAP(writeContext, out.Close());
    TRY_WRAP(writeContext, folder.Rename(temp, place.name));
    return Ok();
  }();
  if (!written) (void)folder.RemoveFile(temp);
  return written;
}

bool IsLinkRefusal(const Error& error) { return error.Is(platform::ErrLinkOnPath); }

Status LinkRefusals::Outcome() const {
  std::vector<std::string> parts;
  if (!notWritten.empty()) parts.push_back(refusalPart(notWritten, "file", "restored"));
  if (!notDeleted.empty()) parts.push_back(refusalPart(notDeleted, "extra file", "deleted"));
  if (parts.empty()) return Ok();
  return Fail(Join(parts, "; "));
}

Result<Preview> Apply(const Snapshot& snapshot, const Options& options, const ProjectLock& lock,
                      const OperationControl& control) {
  if (options.PreviewOnly) return BuildPreview(snapshot, options, control);
  TRY(lock.CheckHolds(options.BackupDir));
  TRY_ASSIGN(Preview preview, BuildPreview(snapshot, options, control));
  ProgressMeter meter(control);
  if (!options.File.empty()) {
    TRY(restoreSingleFile(snapshot, options, meter));
  } else {
    TRY(restoreProject(snapshot, options, meter));
  }
  return preview;
}

}  // namespace kestrova::restore
