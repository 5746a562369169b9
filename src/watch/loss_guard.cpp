#include "watch/loss_guard.h"

#include <algorithm>

#include "platform/path.h"
#include "store/catalogue.h"

namespace kestrova {
namespace {

// Files of `now` that are empty and held content in `previous` (both in path order).
int64_t emptiedFiles(const Snapshot& previous, const Snapshot& now) {
  int64_t emptied = 0;
  for (const SnapshotFile& file : now.Files) {
    if (file.Size != 0) continue;
    const auto before = std::lower_bound(
        previous.Files.begin(), previous.Files.end(), file.RelPath,
        [](const SnapshotFile& f, const std::string& rel) { return f.RelPath < rel; });
    if (before != previous.Files.end() && before->RelPath == file.RelPath && before->Size > 0) {
      ++emptied;
    }
  }
  return emptied;
}

}  // namespace

bool IsMassLoss(int64_t before, int64_t lost, int64_t added) {
  return before > 0 && lost >= kLossMinFiles && lost * 100 >= before * kLossSharePercent &&
         added * 4 <= lost;
}

Result<std::optional<LossKept>> FindMassLoss(const std::string& backupDir, const Snapshot& now) {
  const SnapshotSummary& summary = now.Summary;
  const int64_t before = summary.FileCount - summary.AddedCount + summary.DeletedCount;
  const int64_t empty = std::count_if(now.Files.begin(), now.Files.end(),
                                      [](const SnapshotFile& f) { return f.Size == 0; });
  // Every empty file counted as emptied gives the most the loss can be: below the thresholds
  // even so, the version before need not be read.
  if (!IsMassLoss(before, summary.DeletedCount + empty, summary.AddedCount)) return std::nullopt;
  TRY_ASSIGN(const std::vector<std::string> manifests, ListSnapshots(backupDir));
  if (manifests.size() < 2 || path::Base(manifests.back()).rfind(now.ID, 0) != 0) {
    return std::nullopt;
  }
  TRY_ASSIGN(const Snapshot previous, LoadSnapshot(manifests[manifests.size() - 2]));
  const int64_t lost = summary.DeletedCount + emptiedFiles(previous, now);
  if (!IsMassLoss(before, lost, summary.AddedCount)) return std::nullopt;
  return LossKept{.KeptID = previous.ID,
                  .LossID = now.ID,
                  .Lost = lost,
                  .FilesBefore = static_cast<int64_t>(previous.Files.size())};
}

}  // namespace kestrova
