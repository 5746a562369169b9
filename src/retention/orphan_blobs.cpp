#include "retention/orphan_blobs.h"

#include <unordered_set>

#include "base/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/listed_blobs.h"
#include "store/temp_files.h"

namespace kestrova::retention {
namespace {

using BlobSet = std::unordered_set<std::string>;

// Lists name a blob by its ".blob" path, which its compressed file shares but for the end.
std::string rawNameOf(std::string_view rel) {
  if (!rel.ends_with(kCompressedBlobExt)) return {};
  rel.remove_suffix(kCompressedBlobExt.size());
  return std::string(rel) + std::string(kRawBlobExt);
}

// The cleaned blob paths named by every manifest; fails when any manifest cannot be read.
Result<BlobSet> referencedBlobs(const std::string& projectDir, ProgressMeter& meter) {
  TRY_ASSIGN_WRAP(const auto manifests, "list remaining snapshots", ListSnapshots(projectDir));
  meter.Phase(ProgressPhase::kReadSnapshots, manifests.size());
  // Consecutive manifests name mostly the same blobs: collect the texts as written first and
  // clean each distinct one once.
  BlobSet written;
  TRY(ForEachListedBlob(path::Join(projectDir, "snapshots"), manifests,
                        [&](std::string_view blobPath) {
                          const std::string_view trimmed = TrimSpace(blobPath);
                          if (!trimmed.empty()) written.emplace(trimmed);
                        },
                        meter));
  BlobSet cleaned;
  cleaned.reserve(written.size());
  for (const std::string& blobPath : written) {
    cleaned.insert(path::Clean(path::FromSlash(blobPath)));
  }
  return cleaned;
}

// Depth-first in name order: deletes every file whose path below the blobs folder is not
// referenced, then every folder left empty (the blobs folder too; the next layout check
// creates it again). One listing per folder. Returns whether `dir` is gone.
Result<bool> removeUnreferenced(const std::string& dir, const std::string& rel,
                                const BlobSet& keep, ProgressMeter& meter) {
  TRY_ASSIGN(const auto entries, platform::ReadDir(dir));
  size_t remaining = entries.size();
  for (const auto& entry : entries) {
    const std::string full = path::Join(dir, entry.name);
    const std::string entryRel = rel.empty() ? entry.name : path::Join(rel, entry.name);
    if (entry.kind == platform::FileKind::kDirectory) {
      TRY_ASSIGN(const bool gone, removeUnreferenced(full, entryRel, keep, meter));
      if (gone) --remaining;
      continue;
    }
    if (keep.contains(entryRel) || keep.contains(rawNameOf(entryRel))) continue;
    // Every blob removed was unreferenced: stopping between two leaves a sound store.
    TRY(meter.CheckStop());
    auto removed = platform::Remove(full);
    if (!removed && !removed.error().IsNotExist()) {
      return FailWrap("remove orphan blob " + entry.name, removed.error());
    }
    --remaining;
    meter.AddFiles();
  }
  if (remaining > 0) return false;
  auto removed = platform::Remove(dir);
  if (!removed && !removed.error().IsNotExist()) return Fail(removed.error());
  return true;
}

}  // namespace

Status pruneOrphanBlobs(const std::string& projectDir, const OperationControl& control) {
  ProgressMeter meter(control);
  TRY_ASSIGN(const BlobSet keep, referencedBlobs(projectDir, meter));
  const std::string blobsDir = path::Join(projectDir, "blobs");
  if (platform::Exists(blobsDir)) {
    meter.Phase(ProgressPhase::kRemoveOrphans);
    TRY_WRAP("scan blobs dir", removeUnreferenced(blobsDir, "", keep, meter));
  }
  TRY(removeStaleTempFiles(path::Join(projectDir, "snapshots")));
  return removeStaleTempFiles(projectDir);
}

}  // namespace kestrova::retention
