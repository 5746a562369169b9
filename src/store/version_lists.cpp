/*
 * Streams a project's snapshots to a visitor one at a time, each as its head plus the file entries
 * that pass a filter. Both entry points prepare a list of snapshot files for one shared loop,
 * which reads, decodes and visits each before going on to the next. A full list stands on its own,
 * while a delta is applied to a base that a one-entry cache keeps between files. Cached bases are
 * already filtered, so the filter has to give the same answers for the whole run.
 */
#include "store/version_lists.h"

#include <algorithm>
#include <optional>

#include "platform/path.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "store/compact_list.h"
#include "store/compact_snapshot.h"
#include "store/layout.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// Erasing keeps the remaining entries in their order, which the path-order walk in removesAny
// needs.
std::vector<SnapshotFile> keptOf(std::vector<SnapshotFile>&& files, const PathFilter& keep) {
  std::erase_if(files, [&](const SnapshotFile& file) { return !keep(file.RelPath); });
  return std::move(files);
}

SharedFiles shared(std::vector<SnapshotFile>&& files) {
  return std::make_shared<const std::vector<SnapshotFile>>(std::move(files));
}

// The kept entries of a full list, format 2 (read a run at a time) or a format 1 manifest.
Result<SharedFiles> keptOfFullText(const std::string& text,
                                   const std::optional<CompactParts>& parts,
                                   const PathFilter& keep) {
  if (!parts) {
    TRY_ASSIGN_WRAP(Snapshot snapshot, "parse snapshot", DecodeSnapshot(text));
    return shared(keptOf(std::move(snapshot.Files), keep));
  }
  // A base has to be a full list, so resolving a delta takes one step and never follows a chain.
  if (parts->header.Delta) return Fail("a delta is no base");
  std::vector<SnapshotFile> files;
  // The header's count only sizes the reservation. Without the clamp, a count of -1 would turn
  // into the largest size_t and the reserve would throw.
  files.reserve(static_cast<size_t>(std::max<int64_t>(parts->header.Summary.FileCount, 0)));
  TRY_WRAP("parse snapshot", ForEachFullListEntry(parts->body, [&](const SnapshotFile& file) {
             if (keep(file.RelPath)) files.push_back(file);
             return Ok();
           }));
  return shared(std::move(files));
}

// Whether `remove` (path order) names any of `files` (path order).
bool removesAny(const std::vector<SnapshotFile>& files, const std::vector<std::string>& remove) {
  // Moves forward only, so both lists are walked once. With files a, c, e and removals b, c: b
  // advances to c without a match, then c matches and the result is true.
  size_t f = 0;
  for (const std::string& path : remove) {
    while (f < files.size() && files[f].RelPath < path) ++f;
    if (f == files.size()) return false;
    if (files[f].RelPath == path) return true;
  }
  return false;
}

// The kept entries of the last base read; the deltas written against one base follow it.
class BaseCache {
 public:
  BaseCache(const std::string& snapshotsDir, const PathFilter& keep)
      : snapshotsDir_(snapshotsDir), keep_(keep) {}

  // Called for each full list as it is read, so deltas that follow it find their base without
  // reading the file again.
  void Remember(const std::string& id, SharedFiles files) {
    id_ = id;
    files_ = std::move(files);
  }

  Result<SharedFiles> Get(const std::string& id) {
    // On a miss the base is loaded and replaces the cached one. The ID and the entries change only
    // after a successful load, so they always belong together.
    if (id_ != id) {
      auto files = [&]() -> Result<SharedFiles> {
        TRY_ASSIGN(const std::string text, ReadBaseText(snapshotsDir_, id));
        TRY_ASSIGN(const std::optional<CompactParts> parts, SplitCompactFile(text));
        return keptOfFullText(text, parts, keep_);
      }();
      if (!files) return FailWrap("base " + id, files.error());
      id_ = id;
      files_ = std::move(*files);
    }
    return files_;
  }

 private:
  // Held by reference, so the folder string and the filter must outlive the cache; readVersions
  // declares the string before it for that reason.
  const std::string& snapshotsDir_;
  const PathFilter& keep_;
  std::string id_;
  SharedFiles files_;
};

Result<VersionList> readVersion(const std::string& text, BaseCache& bases,
                                const PathFilter& keep) {
  TRY_ASSIGN_WRAP(const std::optional<CompactParts> parts, "parse snapshot",
                  SplitCompactFile(text));
  if (!parts) {
    TRY_ASSIGN_WRAP(Snapshot snapshot, "parse snapshot", DecodeSnapshot(text));
    return VersionList{SnapshotHead{snapshot.ID, snapshot.ProjectName, snapshot.CreatedAt,
                                    snapshot.Reason, snapshot.Summary, snapshot.Git},
                       shared(keptOf(std::move(snapshot.Files), keep))};
  }
  const ListHeader& header = parts->header;
  if (!header.Delta) {
    TRY_ASSIGN(SharedFiles files, keptOfFullText(text, parts, keep));
    bases.Remember(header.ID, files);
    return VersionList{header.Head(), std::move(files)};
  }
  TRY_ASSIGN_WRAP(const std::string body, "parse snapshot", ZstdDecompress(parts->body));
  TRY_ASSIGN_WRAP(ListBody decoded, "parse snapshot", DecodeListBody(body, true));
  TRY_ASSIGN(const SharedFiles base, bases.Get(header.Base));
  // The base is already filtered, so the additions need the same filter before the two are
  // combined. If the filter keeps only docs/ and the delta sets only src/a, nothing is left to set
  // here.
  decoded.Delta.Set = keptOf(std::move(decoded.Delta.Set), keep);
  // Most deltas touch none of the entries a query keeps: the version then shares its base's.
  if (decoded.Delta.Set.empty() && !removesAny(*base, decoded.Delta.Remove)) {
    return VersionList{header.Head(), base};
  }
  return VersionList{header.Head(), shared(ApplyDelta(*base, decoded.Delta))};
}

// What becomes of a snapshot file that is gone by the time it is read.
enum class Vanished {
  kSkip,  // retention removed it after the listing: it is no version any more
  kFail,
};

// Reads the snapshot files `files` in their order.
Status readVersions(const std::string& projectDir, const std::vector<std::string>& files,
                    const PathFilter& keep, const std::function<Status(const VersionList&)>& visit,
                    ProgressMeter& meter, Vanished vanished) {
  meter.Phase(ProgressPhase::kReadSnapshots, files.size());
  const std::string snapshotsDir = PathsFor(projectDir).SnapshotsDir;
  BaseCache bases(snapshotsDir, keep);
  for (const std::string& file : files) {
    TRY(meter.CheckStop());
    std::string id = path::Base(file);
    if (id.ends_with(".json")) id.resize(id.size() - 5);
    auto text = platform::ReadFile(file);
    // Covers only the snapshot's own file: a delta whose base is gone still fails in readVersion.
    // A skipped file is not added to the progress count.
    if (!text && text.error().IsNotExist() && vanished == Vanished::kSkip) continue;
    if (!text) return FailWrap("load snapshot " + id, Error::Wrap("read snapshot", text.error()));
    auto version = readVersion(*text, bases, keep);
    if (!version) return FailWrap("load snapshot " + id, version.error());
    // The version lives only for this call, so a visitor that needs it later must copy what it
    // wants. An error from the visitor ends the walk.
    TRY(visit(*version));
    meter.AddFiles();
  }
  meter.Report();
  return Ok();
}

}  // namespace

Status ForEachVersionList(const std::string& projectDir, const PathFilter& keep,
                          const std::function<Status(const VersionList&)>& visit,
                          ProgressMeter& meter) {
  TRY_ASSIGN(const std::vector<std::string> files, ListSnapshots(projectDir));
  return readVersions(projectDir, files, keep, visit, meter, Vanished::kSkip);
}

// Visits in ID order whatever order the caller gave, and an ID given twice is visited twice. Every
// ID is resolved to a file before the first visit, so one that cannot be resolved fails the call
// before the visitor has seen anything.
Status ForEachVersionListOf(const std::string& projectDir, std::vector<std::string> ids,
                            const PathFilter& keep,
                            const std::function<Status(const VersionList&)>& visit,
                            ProgressMeter& meter) {
  // IDs are times of a fixed width: in name order a base comes before its deltas.
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> files;
  files.reserve(ids.size());
  for (const std::string& id : ids) {
    TRY_ASSIGN(files.emplace_back(), SnapshotFileByID(projectDir, id));
  }
  return readVersions(projectDir, files, keep, visit, meter, Vanished::kFail);
}

}  // namespace kestrova
