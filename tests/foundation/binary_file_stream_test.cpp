/*
 * Tests cBinaryFileStream, which is pointed at a path through File and then read in chunks into a
 * caller's buffer. Read returns the count copied, leaves the buffer's tail alone on a short read,
 * and closes the stream when a read finds nothing left. File restarts from a file's beginning. A
 * missing path, a folder, a FIFO, a hidden file or a path holding a NUL raises a Failure, yet the
 * path is still kept and the stream left closed.
 */
#include "foundation/binary_file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/failure.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// Fills n bytes with (i × 31 + seed) mod 251, so files of different length or seed differ in
// content and a misplaced chunk shows up in the comparison.
std::string Pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251);
  return s;
}

TEST(BinaryFileStream, ReadsInChunksAndClosesAtTheEnd) {
  TempDir dir;
  const std::string bytes = Pattern(20000);
  WriteFileBytes(dir.File("a.bin"), bytes);
  cBinaryFileStream stream;
  std::vector<uint8_t> buffer(8192);
  EXPECT_EQ(stream.Read(buffer, 8192), 0);  // never assigned
  stream.File(dir.File("a.bin"));
  std::string seen;
  EXPECT_EQ(stream.Read(buffer, 8192), 8192);
  seen.append(buffer.begin(), buffer.end());
  EXPECT_EQ(stream.Read(buffer, 8192), 8192);
  seen.append(buffer.begin(), buffer.end());
  const std::vector<uint8_t> second = buffer;
  // 20000 bytes in 8192-byte chunks: two full reads take 16384, leaving 3616 for the third.
  EXPECT_EQ(stream.Read(buffer, 8192), 3616);
  seen.append(buffer.begin(), buffer.begin() + 3616);
  EXPECT_EQ(seen, bytes);
  // The tail keeps what the previous read left there.
  EXPECT_TRUE(std::equal(buffer.begin() + 3616, buffer.end(), second.begin() + 3616));
  // The short read leaves the stream open; only the read that returns 0 closes it, and reads after
  // that still return 0.
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Read(buffer, 8192), 0);
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.Read(buffer, 8192), 0);
  // A second Dispose on the same stream must not fail.
  stream.Dispose();
  stream.Dispose();
}

TEST(BinaryFileStream, ExactAndEmptyFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("exact"), Pattern(8192));
  WriteFileBytes(dir.File("empty"), "");
  std::vector<uint8_t> buffer(8192);
  cBinaryFileStream stream;
  stream.File(dir.File("exact"));
  EXPECT_EQ(stream.Read(buffer, 8192), 8192);
  // A file of exactly one chunk needs a second, empty read to reach its end.
  EXPECT_EQ(stream.Read(buffer, 8192), 0);
  stream.File(dir.File("empty"));
  // An empty file still opens; it closes only on its first read.
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Read(buffer, 8192), 0);
  EXPECT_FALSE(stream.IsOpen());
}

TEST(BinaryFileStream, NewFileStartsOverFromItsBeginning) {
  TempDir dir;
  WriteFileBytes(dir.File("one"), Pattern(100, 1));
  WriteFileBytes(dir.File("two"), Pattern(30, 2));
  std::vector<uint8_t> buffer(40);
  cBinaryFileStream stream;
  stream.File(dir.File("one"));
  EXPECT_EQ(stream.Read(buffer, 40), 40);
  // Switching files mid-read drops the 60 unread bytes of the first file and starts the second
  // from byte 0.
  stream.File(dir.File("two"));
  EXPECT_EQ(stream.Read(buffer, 40), 30);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 30), Pattern(30, 2));
  EXPECT_EQ(stream.File(), dir.File("two"));
}

TEST(BinaryFileStream, WhatIsNoRegularFileIsNotFound) {
  TempDir dir;
  WriteFileBytes(dir.File("one"), Pattern(10));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir.File("missing"), dir.path(), dir.File("fifo")}) {
    cBinaryFileStream stream;
    // Each stream first opens a good file, so the check after the failing File call shows that the
    // call closed it.
    stream.File(dir.File("one"));
    try {
      stream.File(path);
      ADD_FAILURE() << path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kFileNotFound);
      EXPECT_EQ(f.Description(), "Arquivo não encontrado");
      // Only the end of the source is pinned down; any prefix before ".File" is left open.
      EXPECT_TRUE(f.Source().ends_with(".File")) << f.Source();
    }
    EXPECT_EQ(stream.File(), path);
    EXPECT_FALSE(stream.IsOpen());
    std::vector<uint8_t> buffer(4);
    EXPECT_EQ(stream.Read(buffer, 4), 0);
  }
}

// The existence test is the program's own: a hidden file is not found, and
// a failing search keeps its number.
TEST(BinaryFileStream, ExistenceTestIsTheProgramsFileSearch) {
  TempDir dir;
  WriteFileBytes(dir.File("one"), Pattern(10));
  WriteFileBytes(dir.File(".hidden"), Pattern(10));
  struct Case {
    std::string path;
    int32_t number;
  };
  const Case cases[] = {
      {dir.File(".hidden"), err::kFileNotFound},
      {dir.File("one") + std::string(1, '\0') + "x", err::kBadFileName},  // never the file before the NUL
  };
  for (const Case& c : cases) {
    cBinaryFileStream stream;
    try {
      stream.File(c.path);
      ADD_FAILURE() << c.path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number);
      EXPECT_EQ(f.Description(), StandardDescription(c.number));
      EXPECT_TRUE(f.Source().ends_with(".File")) << f.Source();
    }
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.File(), c.path);
  }
}

TEST(BinaryFileStream, RefusesACountBeyondTheBuffer) {
  TempDir dir;
  WriteFileBytes(dir.File("one"), Pattern(10));
  cBinaryFileStream stream;
  stream.File(dir.File("one"));
  std::vector<uint8_t> buffer(4);
  // A count past the 4-byte buffer, a zero count and a negative count each raise
  // kSubscriptOutOfRange.
  for (int32_t count : {5, 0, -1}) {
    try {
      stream.Read(buffer, count);
      ADD_FAILURE() << count;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kSubscriptOutOfRange);
    }
  }
}

}  // namespace
}  // namespace tessivar
