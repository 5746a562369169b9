#include "retention/orphan_blobs.h"

#include <set>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/folder_tree.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/listed_blobs.h"
#include "store/temp_files.h"

namespace kestrova::retention {
namespace {

// Lists name a blob by its ".blob" path, which its compressed file shares but for the end.
std::string rawNameOf(std::string_view rel) {
  if (!rel.ends_with(kCompressedBlobExt)) return {};
  rel.remove_suffix(kCompressedBlobExt.size());
  return std::string(rel) + std::string(kRawBlobExt);
}

// The cleaned blob paths named by the snapshot files `manifests`; fails when any of them
// cannot be read.
Result<BlobSet> namedBlobs(const std::string& projectDir, const std::vector<std::string>& manifests,
                           ProgressMeter& meter) {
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

// The cleaned blob paths named by every manifest; fails when any manifest cannot be read.
Result<BlobSet> referencedBlobs(const std::string& projectDir, ProgressMeter& meter) {
  TRY_ASSIGN_WRAP(const auto manifests, "list remaining snapshots", ListSnapshots(projectDir));
  meter.Phase(ProgressPhase::kReadSnapshots, manifests.size());
  return namedBlobs(projectDir, manifests, meter);
}

// Every blob removed was unreferenced: stopping between two leaves a sound store.
Status removeOrphan(const std::string& file, ProgressMeter& meter) {
  TRY(meter.CheckStop());
  auto removed = platform::Remove(file);
  if (!removed && !removed.error().IsNotExist()) {
    return FailWrap("remove orphan blob " + path::Base(file), removed.error());
  }
  if (removed) meter.AddFiles();
  return Ok();
}

// Removes the folders of `dirs` (below `blobsDir`) that are left empty, deepest first; the
// blobs folder itself stays.
Status removeEmptyFolders(const std::string& blobsDir, const std::set<std::string>& dirs) {
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    const std::string folder = path::Join(blobsDir, *it);
    TRY_ASSIGN(const bool used, platform::HasEntries(folder));
    if (used) continue;
    auto removed = platform::Remove(folder);
    if (!removed && !removed.error().IsNotExist()) return Fail(removed.error());
  }
  return Ok();
}

Status removeStaleTemps(const std::string& projectDir) {
  TRY(removeStaleTempFiles(path::Join(projectDir, "snapshots")));
  return removeStaleTempFiles(projectDir);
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
    TRY(removeOrphan(full, meter));
    --remaining;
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
  return removeStaleTemps(projectDir);
}

Result<BlobSet> blobsNamedBy(const std::string& projectDir,
                             const std::vector<std::string>& manifests) {
  const OperationControl uncontrolled;
  ProgressMeter meter(uncontrolled);
  return namedBlobs(projectDir, manifests, meter);
}

Status collectOrphansAmong(const std::string& projectDir, const BlobSet& candidates,
                           const OperationControl& control) {
  ProgressMeter meter(control);
  TRY_ASSIGN(const BlobSet keep, referencedBlobs(projectDir, meter));
  const std::string blobsDir = path::Join(projectDir, "blobs");
  meter.Phase(ProgressPhase::kRemoveOrphans);
  std::set<std::string> folders;
  for (const std::string& rel : candidates) {
    // A name a list should never hold waits for the full collection, which looks only inside
    // the blobs folder.
    if (keep.contains(rel) || !isBlobRelPath(rel)) continue;
    const std::string raw = path::Join(blobsDir, rel);
    for (const std::string& file : {raw, compressedBlobPath(raw)}) TRY(removeOrphan(file, meter));
    for (std::string dir = path::Dir(rel); !dir.empty() && dir != "."; dir = path::Dir(dir)) {
      folders.insert(dir);
    }
  }
  TRY_WRAP("remove empty blob folders", removeEmptyFolders(blobsDir, folders));
  TRY(removeStaleTempFiles(blobsDir));
  return removeStaleTemps(projectDir);
}

}  // namespace kestrova::retention
