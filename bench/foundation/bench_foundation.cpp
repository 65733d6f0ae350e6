// Row counting of a large QEM-shaped file against its floors on the same
// file, in the same run, interleaved round by round with the order turned
// each round: "wc -l", and a plain newline scan of the file mapped, which
// touches every page (the count itself looks at the bytes where the page
// cache holds them, so a copying read() is no floor for it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// The mapped floor: the newlines of the file, mapped, found with memchr.
size_t MappedNewlineScan() {
  const int fd = ::open(gPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  size_t lines = 0;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      ::madvise(map, size, MADV_SEQUENTIAL);
      const char* end = static_cast<const char*>(map) + size;
      for (const char* p = static_cast<const char*>(map);
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
        ++lines;
      ::munmap(map, size);
    }
  }
  if (fd >= 0) ::close(fd);
  return lines;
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
  bool wrong = false;
  const auto t = tessivar::bench::Interleave(
      tessivar::bench::RoundsFromArgs(argc, argv),
      {[&] {
         wrong = wrong || tessivar::bench::SpawnQuietly({"wc", "-l", gPath}).status != 0;
       },
       [&] { wrong = wrong || MappedNewlineScan() != kFileSize / kLineSize; },
       [&] { wrong = wrong || tessivar::TextFileRowCountFSO(gPath) != static_cast<int32_t>(kFileSize / kLineSize); }});
  if (wrong) {
    std::fprintf(stderr, "wrong count, or wc failed\n");
    return 1;
  }
  tessivar::bench::PrintAgainstFloor("TextFileRowCountFSO", t[2], "wc -l", t[0], 1.5);
  tessivar::bench::PrintAgainstFloor("TextFileRowCountFSO", t[2], "mapped scan", t[1], 1.5);
  return 0;
}
