// contalinha on a 256 MiB file against merely reading it, and the file CRC
// against the same plain read and against zlib's crc32 over the file; all
// four run interleaved, round by round, and each ratio is printed.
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

// The bodies measured: the floor (a plain read of the file), contalinha,
// zlib's crc32 and the file CRC, each over the whole file.
void PlainRead() {
  size_t total = 0;
  ReadFile(size_t{256} << 10, [&](const unsigned char*, size_t n) { total += n; });
  benchmark::DoNotOptimize(total);
}

bool gWrongCount = false;
void CountLines() {
  long lines = Contalinha()(DataFile().c_str());
  gWrongCount = gWrongCount || lines != static_cast<long>(kFileSize / 128);
}

void ZlibCrc() {
  uLong crc = crc32(0L, Z_NULL, 0);
  ReadFile(32768, [&](const unsigned char* p, size_t n) { crc = crc32(crc, p, static_cast<uInt>(n)); });
  benchmark::DoNotOptimize(crc);
}

void FileCrc() {
  tessivar::cCRC32 crc;
  double r = crc.GetLongFileCrc32(DataFile(), DataFile(), static_cast<double>(kFileSize));
  benchmark::DoNotOptimize(r);
}

}  // namespace

// bench_conta_crc [--rounds N]
int main(int argc, char** argv) {
  const int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  const tessivar::bench::TempFolder work("bench-conta-crc-");
  if (work.path().empty()) return 1;
  gWork = work.path();
  DataFile();
  Contalinha();
  PlainRead();  // the file in the page cache before the first round
  auto t = tessivar::bench::Interleave(rounds, {PlainRead, CountLines, ZlibCrc, FileCrc});
  if (gWrongCount) {
    std::fprintf(stderr, "contalinha: wrong count\n");
    return 1;
  }
  using tessivar::bench::PrintAgainstFloor;
  PrintAgainstFloor("contalinha", t[1], "plain read", t[0], 1.5);
  PrintAgainstFloor("GetLongFileCrc32", t[3], "plain read", t[0], 1.3);
  PrintAgainstFloor("GetLongFileCrc32", t[3], "zlib crc32", t[2], 1.2);
  return 0;
}
