#include <vector>

#include "base/path.h"
#include "platform/file.h"
#include "restore/restore_steps.h"

namespace kestrova::restore {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

Status restoreSingleFile(const Snapshot& snapshot, const Options& options) {
  TRY_ASSIGN(const SnapshotFile* entry, requestedFile(snapshot, options));
  TRY_ASSIGN(const std::string source, blobSourcePath(options.BackupDir, entry->BlobPath));
  TRY_ASSIGN(const std::string target, singleFileTarget(*entry, options));
  return copyBlob(source, target);
}

Status restoreProject(const Snapshot& snapshot, const Options& options) {
  const std::string root = targetRoot(options);
  for (const SnapshotFile& entry : snapshot.Files) {
    TRY_ASSIGN(const std::string source, blobSourcePath(options.BackupDir, entry.BlobPath));
    TRY_ASSIGN(const std::string target, entryTarget(root, entry.RelPath));
    TRY(copyBlob(source, target));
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

// Copies the open blob into the open temporary file.
Status streamInto(platform::File& blob, platform::File& out, const std::string& source,
                  const std::string& target) {
  thread_local std::vector<char> buffer(kBufferSize);
  for (;;) {
    TRY_ASSIGN_WRAP(const size_t n, "read blob " + source, blob.Read(buffer.data(), buffer.size()));
    if (n == 0) break;
    TRY_WRAP("write target " + target, out.Write(std::string_view(buffer.data(), n)));
  }
  TRY_WRAP("write target " + target, out.Close());
  return Ok();
}

}  // namespace

Status copyBlob(const std::string& source, const std::string& target) {
  TRY_ASSIGN_WRAP(platform::File blob, "read blob " + source, platform::File::OpenRead(source));
  TRY_WRAP("create target dir", platform::MakeDirs(path::Dir(target)));
  // Readers of the target see the old or the new content, never a partly written file.
  const std::string temp = platform::TempSibling(target);
  TRY_ASSIGN_WRAP(platform::File out, "write target " + target,
                  platform::File::CreateNew(temp, 0644));
  Status written = streamInto(blob, out, source, target);
  if (written) {
    auto renamed = platform::Rename(temp, target);
    if (!renamed) written = FailWrap("write target " + target, renamed.error());
  }
  if (!written) (void)platform::Remove(temp);
  return written;
}

Result<Preview> Apply(const Snapshot& snapshot, const Options& options) {
  TRY_ASSIGN(Preview preview, BuildPreview(snapshot, options));
  if (options.PreviewOnly) return preview;
  if (!options.File.empty()) {
    TRY(restoreSingleFile(snapshot, options));
  } else {
    TRY(restoreProject(snapshot, options));
  }
  return preview;
}

}  // namespace kestrova::restore
