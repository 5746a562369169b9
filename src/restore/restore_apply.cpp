#include <fmt/format.h>

#include <algorithm>

#include "base/path.h"
#include "platform/file.h"
#include "platform/stream_copy.h"
#include "restore/restore_steps.h"

namespace kestrova::restore {
namespace {

Status restoreSingleFile(const Snapshot& snapshot, const Options& options,
                         ProgressMeter& meter) {
  TRY_ASSIGN(const SnapshotFile* entry, requestedFile(snapshot, options));
  TRY_ASSIGN(const std::string source, blobSourcePath(options.BackupDir, entry->BlobPath));
  TRY_ASSIGN(const std::string target, singleFileTarget(*entry, options));
  meter.Phase("restore", 1, static_cast<uint64_t>(std::max<int64_t>(entry->Size, 0)));
  TRY(copyBlob(source, target, &meter));
  meter.AddFiles();
  return Ok();
}

// Says how far a stopped restore got: every file counted is whole, the one in progress was
// left as it was.
Error stoppedAfter(uint64_t done, size_t total) {
  return Error::Of(ErrStopped,
                   fmt::format("restore stopped after {} of {} file(s); those are restored whole",
                               done, total));
}

Status restoreProject(const Snapshot& snapshot, const Options& options, ProgressMeter& meter) {
  const std::string root = targetRoot(options);
  uint64_t bytes = 0;
  for (const SnapshotFile& entry : snapshot.Files) bytes += std::max<int64_t>(entry.Size, 0);
  meter.Phase("restore", snapshot.Files.size(), bytes);
  uint64_t done = 0;
  for (const SnapshotFile& entry : snapshot.Files) {
    if (meter.StopRequested()) return Fail(stoppedAfter(done, snapshot.Files.size()));
    TRY_ASSIGN(const std::string source, blobSourcePath(options.BackupDir, entry.BlobPath));
    TRY_ASSIGN(const std::string target, entryTarget(root, entry.RelPath));
    Status copied = copyBlob(source, target, &meter);
    if (!copied && copied.error().Is(ErrStopped)) {
      return Fail(stoppedAfter(done, snapshot.Files.size()));
    }
    TRY(copied);
    ++done;
    meter.AddFiles();
  }
  if (!options.DeleteExtra) return Ok();
  // Computed again now that the snapshot's files are in place.
  TRY_ASSIGN(const Preview after, buildProjectPreview(snapshot, options));
  for (const std::string& extra : after.Delete) {
    auto removed = platform::Remove(extra);
    if (!removed && !removed.error().IsNotExist()) {
      return FailWrap("delete extra file " + extra, removed.error());
    }
  }
  return Ok();
}

}  // namespace

Status copyBlob(const std::string& source, const std::string& target, ProgressMeter* meter) {
  TRY_ASSIGN_WRAP(platform::File blob, "read blob " + source, platform::File::OpenRead(source));
  TRY_WRAP("create target dir", platform::MakeDirs(path::Dir(target)));
  // Readers of the target see the old or the new content, never a partly written file.
  const std::string temp = platform::TempSibling(target);
  TRY_ASSIGN_WRAP(platform::File out, "write target " + target,
                  platform::File::CreateNew(temp, 0644));
  Status written = [&]() -> Status {
    const std::string readContext = "read blob " + source;
    const std::string writeContext = "write target " + target;
    TRY(platform::CopyStream(blob, out, {.readContext = readContext,
                                         .writeContext = writeContext,
                                         .meter = meter}));
    TRY_WRAP(writeContext, out.Close());
    return Ok();
  }();
  if (written) {
    auto renamed = platform::Rename(temp, target);
    if (!renamed) written = FailWrap("write target " + target, renamed.error());
  }
  if (!written) (void)platform::Remove(temp);
  return written;
}

Result<Preview> Apply(const Snapshot& snapshot, const Options& options,
                      const OperationControl& control) {
  TRY_ASSIGN(Preview preview, BuildPreview(snapshot, options, control));
  if (options.PreviewOnly) return preview;
  ProgressMeter meter(control);
  if (!options.File.empty()) {
    TRY(restoreSingleFile(snapshot, options, meter));
  } else {
    TRY(restoreProject(snapshot, options, meter));
  }
  return preview;
}

}  // namespace kestrova::restore
