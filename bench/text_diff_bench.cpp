// Line differences of a 10,000-line source file with scattered edits, and reading a GBK file of
// the same length as UTF-8: what a comparison does per text file.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

#include "git/text_diff.h"
#include "service/text_decoding.h"

namespace kestrova {
namespace {

constexpr int kLines = 10000;

std::string Source(int editEvery) {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    if (editEvery > 0 && i % editEvery == 7) {
      text += fmt::format("    value_{} = compute({}, \"edited\");\n", i, i * 3);
    } else {
      text += fmt::format("    value_{} = compute({}, \"line\");\n", i, i);
    }
  }
  return text;
}

void BM_DiffTenThousandLines(benchmark::State& state) {
  const std::string before = Source(0);
  const std::string after = Source(static_cast<int>(state.range(0)));
  size_t hunks = 0;
  for (auto _ : state) {
    auto diff = git::DiffTexts(before, after);
    if (!diff) state.SkipWithError(diff.error().Message().c_str());
    hunks = diff ? diff->size() : 0;
    benchmark::DoNotOptimize(hunks);
  }
  state.counters["hunks"] = static_cast<double>(hunks);
}
// One line in 100 edited, then one in 10.
BENCHMARK(BM_DiffTenThousandLines)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_DecodeGbkTenThousandLines(benchmark::State& state) {
  std::string gbk;
  for (int i = 0; i < kLines; ++i) gbk += fmt::format("// \xc4\xe3\xba\xc3 {}\n", i);
  for (auto _ : state) {
    auto decoded = DecodeText(gbk);
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_DecodeGbkTenThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
