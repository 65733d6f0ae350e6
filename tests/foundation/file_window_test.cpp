#include "foundation/file_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "foundation/line_reader.h"
#include "foundation/row_count.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::TempDir;
using testing::WriteFileBytes;

// Bytes that differ from window to window, so a misplaced window shows.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>('a' + (k * 7 + k / 4099) % 26);
  return s;
}

std::string ReadThrough(FileWindow& w, size_t step) {
  std::string got, block(step, '\0');
  for (ssize_t n; (n = w.Read(got.size(), block.data(), step)) > 0;) got.append(block.data(), static_cast<size_t>(n));
  return got;
}

struct Descriptor {
  explicit Descriptor(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor() { ::close(fd); }
  int fd;
};

TEST(FileWindow, ReadsEveryByteAcrossWindows) {
  TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, 2 * FileWindow::kWindowSize + 12345}) {
    const std::string bytes = Pattern(size);
    WriteFileBytes(dir.File("f"), bytes);
    for (size_t step : {size_t{1} << 20, size_t{65537}}) {
      Descriptor file(dir.File("f"));
      FileWindow w;
      w.Attach(file.fd);
      EXPECT_EQ(ReadThrough(w, step), bytes) << size << " in steps of " << step;
    }
  }
}

// Some files say they are empty and still have bytes to read.
TEST(FileWindow, ReadsAFileWhoseSizeSaysNothing) {
  Descriptor file("/proc/self/status");
  FileWindow w;
  w.Attach(file.fd);
  EXPECT_NE(ReadThrough(w, 4096).find("Name:"), std::string::npos);
}

// Another program cuts the file short while it is mapped: the reading ends
// at the new end, as read() would tell, instead of faulting.
TEST(FileWindow, FileCutShortWhileMappedEndsThere) {
  TempDir dir;
  const std::string bytes = Pattern(3 * FileWindow::kWindowSize);
  WriteFileBytes(dir.File("f"), bytes);
  Descriptor file(dir.File("f"));
  FileWindow w;
  w.Attach(file.fd);
  char block[4096];
  ASSERT_EQ(w.Read(0, block, sizeof block), 4096);  // the first window is mapped now
  const size_t cut = 5 * 4096 + 100;
  ASSERT_EQ(::truncate(dir.File("f").c_str(), static_cast<off_t>(cut)), 0);
  EXPECT_EQ(w.Read(cut - 100, block, sizeof block), 100);
  EXPECT_EQ(std::string(block, 100), bytes.substr(cut - 100, 100));
  EXPECT_EQ(w.Read(cut, block, sizeof block), 0);
  EXPECT_EQ(w.Read(FileWindow::kWindowSize + 1, block, sizeof block), 0);
}

TEST(FileWindow, LineReaderAndRowCountEndWhereTheFileWasCut) {
  TempDir dir;
  const std::string line = std::string(126, '6') + "\r\n";
  std::string bytes;
  while (bytes.size() < 2 * FileWindow::kWindowSize) bytes += line;
  const std::string path = dir.File("f");
  const size_t keptLines = 40000;                                      // about 5 MiB: inside the first window
  const off_t cut = static_cast<off_t>(keptLines * line.size() + 50);  // and 50 bytes of one more

  WriteFileBytes(path, bytes);
  LineReader reader;
  reader.Open(path);
  TextLine l;
  ASSERT_TRUE(reader.Next(l));
  ASSERT_EQ(::truncate(path.c_str(), cut), 0);
  size_t lines = 1;
  while (reader.Next(l)) {
    ++lines;
    EXPECT_EQ(l.text, lines <= keptLines ? line.substr(0, 126) : line.substr(0, 50));
  }
  EXPECT_EQ(lines, keptLines + 1);

  // The count is cut at its first yield, after its first block.
  WriteFileBytes(path, bytes);
  FakeEnvironment env;
  env.yield.inputPending = true;
  env.yield.onYield = [&] {
    if (env.yield.yields == 1) {
      ASSERT_EQ(::truncate(path.c_str(), cut), 0);
    }
  };
  EXPECT_EQ(TextFileRowCount(path), static_cast<int32_t>(keptLines + 1));
}

}  // namespace
}  // namespace tessivar
