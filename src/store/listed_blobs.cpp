#include "store/listed_blobs.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/path.h"
#include "platform/file.h"
#include "store/compact_snapshot.h"
#include "store/snapshot.h"
#include "store/zstd_codec.h"

namespace kestrova {
bool NeededBases::Contains(std::string_view id) const {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

NeededBases BasesNeededBy(const std::vector<std::string>& manifests) {
  NeededBases needed;
  std::set<std::string> ids;
  for (const std::string& manifest : manifests) {
    auto header = ReadListHeader(manifest);
    if (!header) {
      needed.unknown = true;
    } else if (*header && (*header)->Delta) {
      ids.insert((*header)->Base);
    }
  }
  needed.ids.assign(ids.begin(), ids.end());
  return needed;
}

namespace {

// How the deltas of one base use it: an entry of the base is in a delta's list unless the
// delta sets or removes its path.
struct BaseUse {
  int deltas = 0;
  std::unordered_map<std::string, int> touched;  // path: deltas that set or remove it
};

}  // namespace

Status ForEachListedBlob(const std::string& snapshotsDir, const std::vector<std::string>& manifests,
                         const std::function<void(std::string_view)>& blobPath,
                         ProgressMeter& meter) {
  std::set<std::string> fullsRead;
  std::map<std::string, BaseUse> bases;
  for (const std::string& manifest : manifests) {
    TRY(meter.CheckStop());
    auto read = [&]() -> Status {
      TRY_ASSIGN_WRAP(const std::string text, "read snapshot", platform::ReadFile(manifest));
      TRY_ASSIGN_WRAP(const std::optional<CompactParts> parts, "parse snapshot",
                      SplitCompactFile(text));
      if (!parts) {
        TRY_WRAP("parse snapshot", ReadBlobPaths(text, blobPath));
        return Ok();
      }
      if (!parts->header.Delta) {
        // A full list is the largest kind: its entries are read without building them all.
        TRY_WRAP("parse snapshot", ForEachFullListEntry(parts->body, [&](const SnapshotFile& file) {
                   blobPath(file.BlobPath);
                   return Ok();
                 }));
        fullsRead.insert(parts->header.ID);
        return Ok();
      }
      TRY_ASSIGN_WRAP(const std::string body, "parse snapshot", ZstdDecompress(parts->body));
      TRY_ASSIGN_WRAP(const ListBody decoded, "parse snapshot", DecodeListBody(body, true));
      BaseUse& use = bases[parts->header.Base];
      ++use.deltas;
      for (const SnapshotFile& file : decoded.Delta.Set) {
        blobPath(file.BlobPath);
        ++use.touched[file.RelPath];
      }
      for (const std::string& path : decoded.Delta.Remove) ++use.touched[path];
      return Ok();
    }();
    if (!read) return FailWrap("load snapshot " + path::Base(manifest), read.error());
    meter.AddFiles();
  }
  // A hidden base's entries count only where some delta still lists them.
  for (const auto& [base, use] : bases) {
    if (fullsRead.contains(base)) continue;
    TRY(meter.CheckStop());
    auto files = LoadBaseList(snapshotsDir, base);
    if (!files) return FailWrap("load snapshot " + base, files.error());
    for (const SnapshotFile& file : *files) {
      const auto touched = use.touched.find(file.RelPath);
      if (touched == use.touched.end() || touched->second < use.deltas) blobPath(file.BlobPath);
    }
  }
  return Ok();
}

}  // namespace kestrova
