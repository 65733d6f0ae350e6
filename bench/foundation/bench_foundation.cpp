// Row counting of a large QEM-shaped file against merely reading the same
// file, in the same run, interleaved round by round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "foundation/row_count.h"

namespace {

constexpr size_t kFileSize = size_t{256} << 20;
constexpr size_t kLineSize = 128;
std::string gPath;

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

}  // namespace

// bench_foundation [--rounds N]: the count and its floor in turn, round by
// round.
int main(int argc, char** argv) {
  const tessivar::bench::TempFolder work("bench_foundation_");
  gPath = work.path() + "/rows.txt";
  if (work.path().empty() || !WriteQemShapedFile(gPath)) {
    std::fprintf(stderr, "cannot write %s\n", gPath.c_str());
    return 1;
  }
  auto buffer = std::make_unique<char[]>(size_t{1} << 20);
  bool wrong = false;
  const auto t = tessivar::bench::Interleave(
      tessivar::bench::RoundsFromArgs(argc, argv),
      {[&] { benchmark::DoNotOptimize(ReadWholeFile(buffer.get())); },
       [&] { wrong = wrong || tessivar::TextFileRowCountFSO(gPath) != static_cast<int32_t>(kFileSize / kLineSize); }});
  if (wrong) {
    std::fprintf(stderr, "wrong count\n");
    return 1;
  }
  tessivar::bench::PrintAgainstFloor("TextFileRowCountFSO", t[1], "read()", t[0], 1.5);
  return 0;
}
