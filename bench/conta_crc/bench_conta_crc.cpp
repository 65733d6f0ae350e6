// contalinha on a 256 MiB file against merely reading it, and the file CRC
// against zlib's crc32 over the same file; each ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/crc32.h"
#include "interfaces/conta.h"

namespace {

constexpr size_t kFileSize = size_t{256} << 20;
std::string gWork;

// QEM-like text: 126-character records with CR LF.
const std::string& DataFile() {
  static const std::string path = [] {
    std::string p = gWork + "/data.txt";
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
    return p;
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

}  // namespace

int main(int argc, char** argv) {
  const tessivar::bench::TempFolder work("bench-conta-crc-");
  if (work.path().empty()) return 1;
  gWork = work.path();
  benchmark::Initialize(&argc, argv);
  tessivar::bench::RatioReporter reporter(
      {{"BM_Contalinha", "BM_ReadFloor", 1.5}, {"BM_GetLongFileCrc32", "BM_ZlibCrcFloor", 1.2}}, 22, 16);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
