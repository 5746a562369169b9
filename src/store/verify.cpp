/*
 * Checks a backup folder in two passes, with a third only when a blob is damaged. The first pass
 * loads each snapshot list and gathers the digests it names into a set, so a blob shared by many
 * snapshots is hashed once. The second hashes those blobs on worker threads, and the third reloads
 * the lists to attach snapshot IDs to the damaged blobs. Damage goes into the report, while a stop
 * request or a failed listing ends the run with an error.
 */
#include "store/verify.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/parallel.h"
#include "platform/path.h"
#include "platform/sha256.h"
#include "store/blob_read.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/layout.h"

namespace kestrova {
namespace {

constexpr unsigned kMaxWorkers = 4;

// Taken from the file name because a list that failed to load offers no ID of its own.
std::string idOf(const std::string& manifest) {
  const std::string name = path::Base(manifest);
  return name.substr(0, name.size() - path::Ext(name).size());
}

// Why the blob of `hash` is not sound, or empty when it is.
Result<std::string> blobProblem(const std::string& blobsDir, const std::string& hash) {
  auto rel = blobRelPath(hash);
  if (!rel) return rel.error().Message();
  auto blob = FindBlobFile(path::Join(blobsDir, *rel));
  if (!blob) return blob.error().IsNotExist() ? std::string("missing") : blob.error().Message();
  TRY_ASSIGN(Sha256 hasher, Sha256::Create());
  // A failure while reading becomes the problem text and checking goes on; failing to create or
  // finish the hasher returns an error and ends the run.
  auto copied = CopyBlobContent(*blob, [&hasher](std::string_view piece) {
    return hasher.Update(piece);
  }, {});
  if (!copied) return copied.error().Message();
  TRY_ASSIGN(const std::string digest, hasher.FinalHex());
  if (digest != hash) return std::string("holds content of another digest");
  return std::string();
}

}  // namespace

Result<VerifyReport> VerifyBackups(const ProjectLock&, const std::string& backupDir,
                                   const OperationControl& control) {
  ProgressMeter meter(control);
  TRY_ASSIGN(const std::vector<std::string> manifests, ListSnapshots(backupDir));
  VerifyReport report;
  meter.Phase(ProgressPhase::kVerifySnapshots, manifests.size());
  // Lists are read twice only when a blob is damaged, to name the snapshots it touches:
  // keeping which snapshot names which blob would take far more memory than the lists.
  std::set<std::string> hashes;
  for (const std::string& manifest : manifests) {
    TRY(meter.CheckStop());
    auto snapshot = LoadSnapshot(manifest);
    ++report.SnapshotsChecked;
    meter.AddFiles();
    if (!snapshot) {
      report.Lists.push_back({idOf(manifest), snapshot.error().Message()});
      continue;
    }
    for (const SnapshotFile& file : snapshot->Files) hashes.insert(file.Hash);
  }

  const std::vector<std::string> ordered(hashes.begin(), hashes.end());
  const std::string blobsDir = PathsFor(backupDir).BlobsDir;
  meter.Phase(ProgressPhase::kVerifyBlobs, ordered.size());
  // Sized before the workers start, so each one writes only its own slot and needs no lock.
  std::vector<std::string> problems(ordered.size());
  TRY(ParallelFor(ordered.size(), FileWorkers(kMaxWorkers), [&](size_t i) -> Status {
    TRY(meter.CheckStop());
    TRY_ASSIGN(problems[i], blobProblem(blobsDir, ordered[i]));
    meter.AddFiles();
    return Ok();
  }));
  report.BlobsChecked = static_cast<int64_t>(ordered.size());
  // Maps a digest to its index in the report: if only blobs 2 and 5 are damaged, they get 0 and 1.
  std::map<std::string, size_t> damaged;
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (problems[i].empty()) continue;
    damaged.emplace(ordered[i], report.Blobs.size());
    report.Blobs.push_back({ordered[i], std::move(problems[i]), {}});
  }
  if (damaged.empty()) return report;
  for (const std::string& manifest : manifests) {
    TRY(meter.CheckStop());
    auto snapshot = LoadSnapshot(manifest);
    if (!snapshot) continue;
    // A set, because several files of one snapshot can share a damaged blob and its ID should
    // appear once.
    std::set<size_t> named;
    for (const SnapshotFile& file : snapshot->Files) {
      if (auto found = damaged.find(file.Hash); found != damaged.end()) named.insert(found->second);
    }
    for (size_t index : named) report.Blobs[index].Snapshots.push_back(snapshot->ID);
  }
  return report;
}

}  // namespace kestrova
