// The whole validation of a file (tessivar-check) against "wc -l" on the
// same file, both spawned in the same run; wall time and the child's peak
// resident memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "bench_support.h"
#include "valid_qem_file.h"

namespace {

using namespace tessivar::testing;
using tessivar::bench::ChildRun;
using tessivar::bench::SpawnQuietly;

std::string gFolder;  // the folder of this program: the program folder
std::string gWork;
std::map<std::string, double> gWcSeconds;

// A header that passes, then 40,000 lines of an unknown record type.
std::string WriteRejectedFile() {
  std::string path = gWork + "/rejected_40000.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  auto put = [&](const std::string& l) {
    std::fwrite(l.data(), 1, l.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  };
  put(R10());
  put(R11());
  put(R65());
  for (int k = 3; k < 40000; ++k) put(Rec(k % 2 ? "XX" : "YY").str());
  std::fclose(f);
  return path;
}

std::map<long, std::string> gValid;
std::string gRejected;

const std::string& ValidFile(long lines) {
  auto it = gValid.find(lines);
  if (it == gValid.end()) it = gValid.emplace(lines, WriteValidFile(gWork, lines)).first;
  return it->second;
}

// The floor: "wc -l" on the same file, remembered for the ratio.
void MeasureWc(benchmark::State& state, const std::string& path) {
  double total = 0;
  for (auto _ : state) {
    ChildRun r = SpawnQuietly({"wc", "-l", path});
    state.SetIterationTime(r.seconds);
    total += r.seconds;
  }
  gWcSeconds[path] = total / static_cast<double>(state.iterations());
}

void BM_WcFloor(benchmark::State& state) { MeasureWc(state, ValidFile(state.range(0))); }

void Check(benchmark::State& state, const std::string& path, int expectedStatus, const std::string& floorPath) {
  double total = 0;
  long rss = 0;
  for (auto _ : state) {
    ChildRun r = SpawnQuietly({gFolder + "/tessivar-check", "--today", "2026-12-12", path});
    if (r.status != expectedStatus) {
      state.SkipWithError("unexpected verdict");
      break;
    }
    state.SetIterationTime(r.seconds);
    total += r.seconds;
    rss = std::max(rss, r.maxRssKiB);
  }
  double mean = total / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
  auto wc = gWcSeconds.find(floorPath);
  if (wc != gWcSeconds.end() && wc->second > 0) state.counters["x_wc"] = mean / wc->second;
}

void BM_CheckValid(benchmark::State& state) {
  const std::string& path = ValidFile(state.range(0));
  Check(state, path, 0, path);
}

void BM_WcRejectedFloor(benchmark::State& state) {
  if (gRejected.empty()) gRejected = WriteRejectedFile();
  MeasureWc(state, gRejected);
}

void BM_CheckRejected40k(benchmark::State& state) {
  if (gRejected.empty()) gRejected = WriteRejectedFile();
  Check(state, gRejected, 1, gRejected);
}

BENCHMARK(BM_WcFloor)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckValid)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcRejectedFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRejected40k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gFolder = tessivar::bench::ProgramFolder();
  const tessivar::bench::TempFolder work("tessivar-bench-");
  if (gFolder.empty() || work.path().empty()) return 1;
  gWork = work.path();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
