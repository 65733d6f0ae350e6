// Row counting of a large QEM-shaped file against merely reading the same
// file, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "foundation/row_count.h"

namespace {

constexpr size_t kFileSize = size_t{256} << 20;
constexpr size_t kLineSize = 128;
std::string gPath;
double gRatio = 0;

bool WriteQemShapedFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string chunk;
  for (size_t i = 0; chunk.size() < (size_t{1} << 20); ++i) {
    std::string line = "65";
    while (line.size() < kLineSize - 2) line += static_cast<char>('0' + (i * 7 + line.size()) % 10);
    chunk += line + "\r\n";
  }
  for (size_t written = 0; written < kFileSize; written += chunk.size()) {
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      ::close(fd);
      return false;
    }
  }
  return ::close(fd) == 0;
}

// The floor: read() the whole file into a 1 MiB buffer.
size_t ReadWholeFile(char* buffer) {
  int fd = ::open(gPath.c_str(), O_RDONLY | O_CLOEXEC);
  size_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer, size_t{1} << 20)) > 0;) total += static_cast<size_t>(n);
  ::close(fd);
  return total;
}

void BM_ReadFileFloor(benchmark::State& state) {
  auto buffer = std::make_unique<char[]>(size_t{1} << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(buffer.get()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_ReadFileFloor)->Unit(benchmark::kMillisecond);

void CountOnce(benchmark::State& state) {
  int32_t lines = tessivar::TextFileRowCountFSO(gPath);
  if (lines != static_cast<int32_t>(kFileSize / kLineSize)) state.SkipWithError("wrong count");
  benchmark::DoNotOptimize(lines);
}

void BM_TextFileRowCountFSO(benchmark::State& state) {
  for (auto _ : state) CountOnce(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_TextFileRowCountFSO)->Unit(benchmark::kMillisecond);

// The count and the floor in turn, so that both see the same machine load;
// the time is the count's, and "floor_ratio" is count time over floor time.
void BM_TextFileRowCountFSO_Interleaved(benchmark::State& state) {
  auto buffer = std::make_unique<char[]>(size_t{1} << 20);
  double floorSeconds = 0, countSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadWholeFile(buffer.get()));
    auto t1 = std::chrono::steady_clock::now();
    CountOnce(state);
    auto t2 = std::chrono::steady_clock::now();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    countSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["floor_ratio"] = floorSeconds > 0 ? countSeconds / floorSeconds : 0;
  gRatio = state.counters["floor_ratio"];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_TextFileRowCountFSO_Interleaved)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const tessivar::bench::TempFolder work("bench_foundation_");
  gPath = work.path() + "/rows.txt";
  if (work.path().empty() || !WriteQemShapedFile(gPath)) {
    std::fprintf(stderr, "cannot write %s\n", gPath.c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  if (gRatio > 0) std::printf("TextFileRowCountFSO: %.2fx the floor (goal: at most 1.5x)\n", gRatio);
  benchmark::Shutdown();
  return 0;
}
