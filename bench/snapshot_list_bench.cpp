// What the snapshot list of a large project costs: 200 manifests of a 40,000-file project,
// read as the list reads them (heads only) and, for comparison, decoded whole.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

#include "platform/path.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "store/snapshot.h"

namespace kestrova {
namespace {

// Compares two manifest loaders over the same generated backup folder. The first benchmark to call
// BackupDir pays for building the folder, outside its timed loop, and later ones reuse it. Both go
// through listAll, which differs only in the loader it is given, so the gap between their times is
// the cost of decoding the file entries.
constexpr int kSnapshots = 200;
constexpr int kFiles = 40000;

// A backup folder with kSnapshots manifests (about 2 GB), made once per process and removed
// when it ends.
struct BenchFolder {
  std::string path;
  ~BenchFolder() {
    if (!path.empty()) (void)platform::RemoveAll(path);
  }
};

// A function-local static, so the lambda runs once, on the first call. An empty path means no
// temporary folder could be made; callers must check for it, and the destructor then removes
// nothing.
const std::string& BackupDir() {
  static const BenchFolder folder{[] {
    auto temp = platform::MakeTempDir("kestrova-bench-list-");
    if (!temp) return std::string();
    Snapshot s;
    s.ProjectName = "big";
    s.ProjectRoot = "/home/user/src/big";
    s.Reason = "fsnotify";
    for (int i = 0; i < kFiles; ++i) {
      // The product wraps at 32 bits, and the odd factor keeps the digests distinct: i = 1 ends in
      // 9e3779b1, i = 2 in 3c6ef362, after 56 zeros.
      const std::string digest = fmt::format("{:064x}", i * 2654435761u);
      s.Files.push_back(SnapshotFile{fmt::format("pkg{:03}/module{:02}/file{:05}.go", i % 500, i % 37, i),
                                     1000 + i, Timestamp::FromUnix(1700000000 + i, 123456789),
                                     digest, digest.substr(0, 2) + "/" + digest.substr(2, 2) + "/" +
                                                 digest + ".blob"});
    }
    s.Summary = SnapshotSummary{kFiles, 2, 3, 0};
    const std::string snapshots = path::Join(*temp, "snapshots");
    (void)platform::MakeDirs(snapshots);
    for (int n = 0; n < kSnapshots; ++n) {
      // One second apart, because the ID made from this time names the file; equal IDs would
      // overwrite each other and fail the count check in listAll.
      s.CreatedAt = Timestamp::FromUnix(1741508130 + n, 0);
      s.ID = FormatSnapshotID(s.CreatedAt);
      (void)platform::WriteFileAtomic(path::Join(snapshots, s.ID + ".json"), EncodeSnapshot(s));
    }
    return *temp;
  }()};
  return folder.path;
}

template <typename Read>
void listAll(benchmark::State& state, Read read) {
  if (BackupDir().empty()) return state.SkipWithError("cannot make the backup folder");
  for (auto _ : state) {
    auto manifests = ListSnapshots(BackupDir());
    if (!manifests || manifests->size() != kSnapshots) return state.SkipWithError("listing");
    for (auto it = manifests->rbegin(); it != manifests->rend(); ++it) {
      auto one = read(*it);
      if (!one) return state.SkipWithError(one.error().Message().c_str());
      benchmark::DoNotOptimize(one->Summary.FileCount);
    }
  }
  state.counters["snapshots"] = kSnapshots;
}

void BM_ListSnapshotHeads(benchmark::State& state) { listAll(state, LoadSnapshotHead); }
BENCHMARK(BM_ListSnapshotHeads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListSnapshotsDecodedWhole(benchmark::State& state) { listAll(state, LoadSnapshot); }
// Fixed at two iterations, since each one decodes 200 × 40,000 = 8 million file entries.
BENCHMARK(BM_ListSnapshotsDecodedWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace kestrova
