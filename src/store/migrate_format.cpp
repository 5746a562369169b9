#include "store/migrate_format.h"

#include <fmt/format.h>

#include "base/parallel.h"
#include "platform/path.h"
#include "platform/file.h"
#include "store/blob_recode.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

constexpr unsigned kMaxWorkers = 4;

// Rewrites one format 1 manifest as a format 2 file against `base` (see EncodeNextSnapshot).
// A file that an earlier, interrupted run wrote already only moves the base on.
Status toCompact(const std::string& manifest, std::optional<ListBase>& base) {
  TRY_ASSIGN(const std::string text, platform::ReadFile(manifest));
  TRY_ASSIGN(const std::optional<CompactParts> parts, SplitCompactFile(text));
  if (parts) {
    if (parts->header.Delta && base && base->id == parts->header.Base) {
      base->deltaBytes += static_cast<int64_t>(text.size());
    } else if (!parts->header.Delta) {
      base = ListBase{parts->header.ID, std::string(parts->body), parts->header.ListSHA256,
                      static_cast<int64_t>(text.size()), 0};
    } else {
      base.reset();
    }
    return Ok();
  }
  TRY_ASSIGN(const Snapshot snapshot, DecodeSnapshot(text));
  TRY_ASSIGN(const std::string encoded, EncodeNextSnapshot(snapshot, base, NextBase::kKeep));
  return platform::WriteFileAtomic(manifest, encoded);
}

// Rewrites one format 2 file as a format 1 manifest; bases are read in either format, so the
// order does not matter.
Status toPlain(const std::string& manifest) {
  TRY_ASSIGN(const std::optional<ListHeader> header, ReadListHeader(manifest));
  if (!header) return Ok();
  TRY_ASSIGN(const Snapshot snapshot, LoadSnapshot(manifest));
  return platform::WriteFileAtomic(manifest, EncodeSnapshot(snapshot));
}

Status migrateLists(const Paths& paths, RepoFormat target, ProgressMeter& meter) {
  TRY_ASSIGN(const std::vector<std::string> manifests, ListSnapshots(paths.ProjectDir));
  meter.Phase(ProgressPhase::kMigrateSnapshots, manifests.size());
  std::optional<ListBase> base;
  for (const std::string& manifest : manifests) {
    TRY(meter.CheckStop());
    const Status migrated =
        target == RepoFormat::kCompact ? toCompact(manifest, base) : toPlain(manifest);
    if (!migrated) return FailWrap("migrate snapshot " + path::Base(manifest), migrated.error());
    meter.AddFiles();
  }
  if (target == RepoFormat::kPlain) {
    // Format 1 lists need no bases.
    TRY_ASSIGN(const auto entries, platform::ReadDir(paths.SnapshotsDir));
    for (const auto& entry : entries) {
      if (entry.kind != platform::FileKind::kDirectory && path::Ext(entry.name) == ".base") {
        TRY(platform::Remove(path::Join(paths.SnapshotsDir, entry.name)));
      }
    }
  }
  return platform::SyncDir(paths.SnapshotsDir);
}

Status collectBlobFiles(const std::string& dir, std::string_view ext,
                        std::vector<std::string>& files) {
  auto entries = platform::ReadDir(dir);
  if (!entries && entries.error().IsNotExist()) return Ok();
  TRY(entries);
  for (const auto& entry : *entries) {
    const std::string full = path::Join(dir, entry.name);
    if (entry.kind == platform::FileKind::kDirectory) {
      TRY(collectBlobFiles(full, ext, files));
    } else if (!platform::IsTempName(entry.name) && path::Ext(entry.name) == ext) {
      files.push_back(full);
    }
  }
  return Ok();
}

// Each blob gets its new file first; the old ones go only once every new one is durable.
Status migrateBlobs(const Paths& paths, RepoFormat target, ProgressMeter& meter) {
  const bool compress = target == RepoFormat::kCompact;
  std::vector<std::string> files;
  TRY(collectBlobFiles(paths.BlobsDir, compress ? kRawBlobExt : kCompressedBlobExt, files));
  meter.Phase(ProgressPhase::kMigrateBlobs, files.size());
  std::vector<std::optional<std::string>> replaced(files.size());
  TRY(ParallelFor(files.size(), FileWorkers(kMaxWorkers), [&](size_t i) -> Status {
    TRY(meter.CheckStop());
    TRY_ASSIGN(replaced[i], RecodeBlob(files[i], compress ? BlobEncoding::kCompressWhenPays
                                                          : BlobEncoding::kRaw));
    meter.AddFiles();
    return Ok();
  }));
  TRY_WRAP("sync blobs", platform::SyncFileSystem(paths.BlobsDir));
  for (const auto& old : replaced) {
    if (!old) continue;
    auto removed = platform::Remove(*old);
    if (!removed && !removed.error().IsNotExist()) return Fail(removed.error());
  }
  return Ok();
}

}  // namespace

Status MigrateRepoFormat(const ProjectLock&, const Paths& paths, RepoFormat target,
                         const OperationControl& control) {
  ProgressMeter meter(control);
  // Blobs first: format 1 lists then find raw blobs, as format 1 readers expect, by the time
  // the marker says format 1.
  TRY(migrateBlobs(paths, target, meter));
  TRY(migrateLists(paths, target, meter));
  return WriteRepoFormat(paths.ProjectDir, target);
}

}  // namespace kestrova
