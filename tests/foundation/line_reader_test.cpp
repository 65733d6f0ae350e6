#include "foundation/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

std::vector<std::string> ReadAll(const std::string& path) {
  LineReader reader;
  reader.Open(path);
  std::vector<std::string> lines;
  TextLine line;
  while (reader.Next(line)) lines.emplace_back(line.text);
  return lines;
}

TEST(LineReader, EndsLinesAtCrLfAndLoneCrOnly) {
  TempDir dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb", {"a", "b"}},
      {"a\nb\n", {"a\nb\n"}},
      {"\r\n", {""}},
      {"x\r\ny\rz\r\n", {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.File("f"), c.bytes);
    EXPECT_EQ(ReadAll(dir.File("f")), c.lines) << "bytes: " << c.bytes;
  }
}

TEST(LineReader, CrLfSplitAcrossBlocksIsOneLineEnd) {
  TempDir dir;
  // The CR is the last byte of the first block, the LF the first of the next.
  std::string first(LineReader::kBufferSize - 1, 'a');
  std::string bytes = first + "\r\nb\r\n";
  WriteFileBytes(dir.File("f"), bytes);
  auto lines = ReadAll(dir.File("f"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "b");
}

// Lines that end exactly at the end of a read block, or whose CR LF spans
// two blocks, as the file's last line: one line each, nothing after it.
TEST(LineReader, LastLineAtABlockEdge) {
  TempDir dir;
  const size_t block = LineReader::kBufferSize;
  struct Case {
    const char* name;
    std::string bytes;
    size_t length;  // of the one line
  };
  const Case cases[] = {
      {"a block without an end", std::string(block, 'a'), block},
      {"a block with its CR LF", std::string(block - 2, 'a') + "\r\n", block - 2},
      {"CR LF split across blocks", std::string(block - 1, 'a') + "\r\n", block - 1},
      {"CR ending the block and the file", std::string(block - 1, 'a') + "\r", block - 1},
      {"one past a block", std::string(block + 1, 'a'), block + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("f"), c.bytes);
    LineReader reader;
    reader.Open(dir.File("f"));
    TextLine line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line.length, c.length);
    EXPECT_FALSE(reader.Next(line));
  }
}

// The head kept of a line: whole up to the limit, cut one past it.
TEST(LineReader, KeptHeadAtItsLimit) {
  TempDir dir;
  const size_t limit = LineReader::kMaxLineKept;
  for (size_t length : {limit - 1, limit, limit + 1}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'k');
    WriteFileBytes(dir.File("f"), text + "\r\nz");
    LineReader reader;
    reader.Open(dir.File("f"));
    TextLine line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line.length, length);
    EXPECT_EQ(line.Truncated(), length > limit);
    EXPECT_EQ(line.text.size(), std::min(length, limit));
    EXPECT_EQ(line.hash, line.Truncated() ? LineReader::Hash(text) : 0);
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line.text, "z");
  }
}

TEST(LineReader, LongLinesKeepTheirHeadLengthAndHash) {
  TempDir dir;
  std::string longA(3 * LineReader::kBufferSize + 17, 'x');
  std::string longB = longA;
  longB.back() = 'y';  // differs only past the kept head
  WriteFileBytes(dir.File("f"), longA + "\r\n" + longB + "\r\nshort");
  LineReader reader;
  reader.Open(dir.File("f"));
  TextLine a, b, c;
  ASSERT_TRUE(reader.Next(a));
  uint64_t hashA = a.hash;
  EXPECT_TRUE(a.Truncated());
  EXPECT_EQ(a.length, longA.size());
  EXPECT_EQ(a.text.size(), LineReader::kMaxLineKept);
  EXPECT_EQ(hashA, LineReader::Hash(longA));
  ASSERT_TRUE(reader.Next(b));
  EXPECT_EQ(b.length, longB.size());
  EXPECT_NE(b.hash, hashA);
  ASSERT_TRUE(reader.Next(c));
  EXPECT_EQ(c.text, "short");
  EXPECT_FALSE(reader.Next(c));
}

// A caller that needs only a line's head gets it cut once more than the
// limit is buffered; the line after it reads as usual, whatever the block
// seams, and a line whose end is already buffered is never cut.
TEST(LineReader, LimitCutsLongLinesAndTheNextLineFollows) {
  TempDir dir;
  const std::string longLine(2 * LineReader::kBufferSize + 5, 'x');
  const std::string next(LineReader::kBufferSize - 1, 'y');
  WriteFileBytes(dir.File("f"), "short\r\n" + longLine + "\r\n" + next + "\r\nlast");
  LineReader reader;
  reader.Open(dir.File("f"));
  TextLine l;
  ASSERT_TRUE(reader.Next(l, 3));
  EXPECT_EQ(l.text, "short");
  EXPECT_FALSE(l.cut);
  ASSERT_TRUE(reader.Next(l, 126));
  EXPECT_TRUE(l.cut);
  EXPECT_GT(l.length, 126u);
  EXPECT_LE(l.length, LineReader::kBufferSize);
  EXPECT_EQ(l.text.substr(0, 3), "xxx");
  ASSERT_TRUE(reader.Next(l, 126));
  EXPECT_EQ(l.text.substr(0, 3), "yyy");
  if (!l.cut) {
    EXPECT_EQ(l.length, next.size());
  }
  ASSERT_TRUE(reader.Next(l, 126));
  EXPECT_EQ(l.text, "last");
  EXPECT_FALSE(reader.Next(l, 126));
}

TEST(LineReader, RefusesFoldersFifosAndMissingFiles) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int32_t number;
  };
  const Case cases[] = {{dir.File("missing"), err::kFileNotFound},
                        {dir.path(), err::kPathFileAccess},
                        {dir.File("fifo"), err::kPathFileAccess}};
  for (const Case& c : cases) {
    LineReader reader;
    try {
      reader.Open(c.path);
      FAIL() << "opened " << c.path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number) << c.path;
    }
  }
}

}  // namespace
}  // namespace tessivar
