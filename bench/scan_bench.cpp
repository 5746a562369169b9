// In-process costs of the scan and hash paths. The scan benchmarks walk the tree named by
// KESTROVA_BENCH_TREE (made by gen_tree.py); without it they are skipped.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/glob.h"
#include "platform/path.h"
#include "default_rules.h"
#include "platform/file.h"
#include "platform/file_digest.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

using bench::DefaultRules;

// Times ProjectFiles, FileSHA256 and GlobMatch with Google Benchmark. Both scan benchmarks take
// their tree path from here and build the rules before the timed loop; one scans with empty
// metadata, the other feeds an untimed first scan back in as the previous state. The hash
// benchmark writes its own temporary file, so it needs no tree.
const char* BenchTree() { return std::getenv("KESTROVA_BENCH_TREE"); }

void BM_FirstScan(benchmark::State& state) {
  if (BenchTree() == nullptr) return state.SkipWithError("KESTROVA_BENCH_TREE is not set");
  const Rules rules = DefaultRules(BenchTree());
  for (auto _ : state) {
    auto scan = ProjectFiles({}, rules);
    if (!scan) return state.SkipWithError(scan.error().Message().c_str());
    benchmark::DoNotOptimize(scan->Files.data());
  }
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoChangeScan(benchmark::State& state) {
  if (BenchTree() == nullptr) return state.SkipWithError("KESTROVA_BENCH_TREE is not set");
  const Rules rules = DefaultRules(BenchTree());
  auto first = ProjectFiles({}, rules);
  if (!first) return state.SkipWithError(first.error().Message().c_str());
  FileMetaMap previous;
  for (const auto& c : first->Files) previous[c.RelPath] = FileMeta{c.RelPath, c.Size, c.ModTime, ""};
  size_t toHash = 0;
  for (auto _ : state) {
    auto scan = ProjectFiles(previous, rules);
    if (!scan) return state.SkipWithError(scan.error().Message().c_str());
    for (const auto& c : scan->Files) toHash += c.NeedsHash ? 1 : 0;
  }
  state.counters["files"] = static_cast<double>(first->Files.size());
  // Summed over every iteration, while "files" comes from the single scan before the loop: 3
  // flagged files per scan over 10 iterations give 30.
  state.counters["to_hash"] = static_cast<double>(toHash);
}
BENCHMARK(BM_NoChangeScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSHA256(benchmark::State& state) {
  const auto dir = platform::MakeTempDir("kestrova-bench-");
  if (!dir) return state.SkipWithError(dir.error().Message().c_str());
  const std::string file = path::Join(*dir, "data.bin");
  std::string content(static_cast<size_t>(state.range(0)), '\0');
  // Keeps bits 13 to 20 of the product, so the content varies: i = 0 gives 0, and i = 1 gives
  // 2654435761 >> 13 = 324027, whose low byte is 0xBB.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  if (!platform::WriteFileAtomic(file, content)) return state.SkipWithError("cannot write");
  for (auto _ : state) {
    auto digest = platform::FileSHA256(file);
    if (!digest) return state.SkipWithError(digest.error().Message().c_str());
    benchmark::DoNotOptimize(digest->data());
  }
  // Iterations times file size lets the library report bytes per second, which makes the 4 KiB and
  // 64 MiB runs comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  (void)platform::RemoveAll(*dir);
}
BENCHMARK(BM_FileSHA256)->Arg(4 << 10)->Arg(64 << 20)->UseRealTime();

void BM_GlobMatch(benchmark::State& state) {
  const std::string name = "src/components/very/deep/folder/structure/widget.test.tsx";
  for (auto _ : state) {
    benchmark::DoNotOptimize(GlobMatch("*.test.*x", name));
    // Cannot match, as the pattern ends in .ts and the name in .tsx, so this call times a
    // rejection.
    benchmark::DoNotOptimize(GlobMatch("src/*/[a-m]*/*.ts", name));
  }
}
BENCHMARK(BM_GlobMatch);

}  // namespace
}  // namespace kestrova
