// contalinha on a 256 MiB file against merely reading it, and the file CRC
// against zlib's crc32 over the same file; each ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/crc32.h"
#include "interfaces/conta.h"

namespace {

constexpr size_t kFileSize = size_t{256} << 20;

// QEM-like text: 126-character records with CR LF.
const std::string& DataFile() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/bench-conta-crc-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    std::string line(126, '0');
    std::string block;
    for (int i = 0; i < 8192; ++i) {
      for (int k = 0; k < 126; ++k) line[k] = static_cast<char>('0' + (i * 7 + k * 13) % 43);
      block += line;
      block += "\r\n";
    }
    size_t written = 0;
    while (written < kFileSize) {
      size_t n = std::min(block.size(), kFileSize - written);
      if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
      written += n;
    }
    ::close(fd);
    // The name is kept in plain storage: the handler runs after the string
    // holding it is gone.
    static char name[sizeof tmpl];
    std::memcpy(name, tmpl, sizeof tmpl);
    std::atexit([] { ::unlink(name); });
    return std::string(tmpl);
  }();
  return path;
}

conta_contalinha_fn Contalinha() {
  static conta_contalinha_fn fn = [] {
    void* h = dlopen(CONTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::abort();
    }
    return reinterpret_cast<conta_contalinha_fn>(dlsym(h, "_Z10contalinhaPKc"));
  }();
  return fn;
}

template <typename Each>
void ReadFile(size_t block, Each each) {
  int fd = ::open(DataFile().c_str(), O_RDONLY);
  std::vector<unsigned char> buf(block);
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) each(buf.data(), static_cast<size_t>(n));
  ::close(fd);
}

void BM_ReadFloor(benchmark::State& state) {
  DataFile();
  for (auto _ : state) {
    size_t total = 0;
    ReadFile(size_t{256} << 10, [&](const unsigned char*, size_t n) { total += n; });
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Contalinha(benchmark::State& state) {
  DataFile();
  auto contalinha = Contalinha();
  for (auto _ : state) {
    long lines = contalinha(DataFile().c_str());
    if (lines != static_cast<long>(kFileSize / 128)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ZlibCrcFloor(benchmark::State& state) {
  DataFile();
  for (auto _ : state) {
    uLong crc = crc32(0L, Z_NULL, 0);
    ReadFile(32768, [&](const unsigned char* p, size_t n) { crc = crc32(crc, p, static_cast<uInt>(n)); });
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_GetLongFileCrc32(benchmark::State& state) {
  DataFile();
  tessivar::cCRC32 crc;
  for (auto _ : state) {
    double r = crc.GetLongFileCrc32(DataFile(), DataFile(), static_cast<double>(kFileSize));
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Contalinha)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibCrcFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GetLongFileCrc32)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Console output plus the ratio of each measured path to its floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    Ratio("BM_Contalinha", "BM_ReadFloor", 1.5);
    Ratio("BM_GetLongFileCrc32", "BM_ZlibCrcFloor", 1.2);
  }

 private:
  void Ratio(const char* path, const char* floor, double goal) {
    if (!seconds_.count(path) || !seconds_.count(floor)) return;
    double ratio = seconds_[path] / seconds_[floor];
    std::printf("%-22s / %-16s = %.2fx (goal <= %.1fx)\n", path, floor, ratio, goal);
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
