#include "restore/change_plan.h"

#include <algorithm>
#include <unordered_map>

#include "base/path.h"
#include "platform/file.h"
#include "scan/hash.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

// The files the rules select below `target`; none when the target does not exist yet.
Result<std::vector<Candidate>> targetFiles(const std::string& target, Rules rules) {
  rules.Root = path::Clean(target);
  auto scan = ProjectFiles({}, rules);
  if (!scan) {
    if (scan.error().IsNotExist() && !platform::Exists(rules.Root)) return std::vector<Candidate>{};
    return FailWrap("scan restore target", scan.error());
  }
  return std::move(scan->Files);
}

}  // namespace

Result<SnapshotChangePlan> buildSnapshotChangePlan(const Snapshot& snapshot,
                                                   const std::string& target, bool deleteExtras,
                                                   const Rules& rules,
                                                   const OperationControl& control) {
  ProgressMeter meter(control);
  meter.Phase("scan");
  TRY_ASSIGN(const std::vector<Candidate> current, targetFiles(target, rules));
  std::unordered_map<std::string_view, const SnapshotFile*> inSnapshot;
  inSnapshot.reserve(snapshot.Files.size());
  for (const SnapshotFile& file : snapshot.Files) inSnapshot.emplace(file.RelPath, &file);
  std::unordered_map<std::string, std::string> digests;
  digests.reserve(current.size());
  meter.Phase("compare", current.size());
  for (const Candidate& file : current) {
    if (meter.StopRequested()) {
      return Fail(Error::Of(ErrStopped, "restore preview stopped; nothing written"));
    }
    TRY_ASSIGN(std::string digest, ComputeHash(file.AbsPath));
    digests.emplace(file.RelPath, std::move(digest));
    meter.AddFiles();
  }
  SnapshotChangePlan plan;
  for (const SnapshotFile& file : snapshot.Files) {
    const auto found = digests.find(file.RelPath);
    if (found == digests.end() || found->second != file.Hash) plan.Restore.push_back(file.RelPath);
  }
  if (deleteExtras) {
    for (const Candidate& file : current) {
      if (!inSnapshot.contains(file.RelPath)) plan.Delete.push_back(file.RelPath);
    }
  }
  std::sort(plan.Restore.begin(), plan.Restore.end());
  std::sort(plan.Delete.begin(), plan.Delete.end());
  return plan;
}

}  // namespace kestrova
