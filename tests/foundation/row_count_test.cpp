/*
 * Tests the row counters against LineReader as the reference: CR LF or a lone CR ends a line, a
 * lone LF is an ordinary byte, and text without an end still counts as a line.
 * TextFileRowCountFSO, TextFileRowCount and BackgroundRowCount must agree on every case, and
 * TallyOf results joined with Then must match the tally of the whole. Other tests cover yielding
 * every 5,000 lines while input waits, failures that are shown, logged and rethrown, counting
 * under one processor or many, and FloatMod's remainders and refusals.
 */
#include "foundation/row_count.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "foundation/line_reader.h"
#include "foundation/program_folder.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// One per line the reader returns, so each count below is measured against the reader's own line
// rules.
int32_t ReaderCount(const std::string& path) {
  LineReader reader;
  reader.Open(path);
  TextLine line;
  int32_t n = 0;
  while (reader.Next(line)) ++n;
  return n;
}

// Each record is 126 bytes plus its end, so with CR LF three records take 384 bytes.
std::string Records(int n, const std::string& end = "\r\n") {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += std::string(126, 'A' + i % 26) + end;
  return bytes;
}

TEST(RowCount, AgreesWithTheLineReader) {
  FakeEnvironment env;
  TempDir dir;
  // 256 KiB, or 262,144 bytes.
  const size_t block = size_t{256} << 10;  // around the read sizes of both readers
  const size_t big = LineReader::kBufferSize;
  struct Case {
    const char* name;
    std::string bytes;
    int32_t lines;
  };
  // Cases worth tracing: only LF is one unended line holding the LF; CR CR LF is an empty line
  // then a CR LF end, so 2; LF CR is one line whose text is the LF.
  std::vector<Case> cases = {
      {"empty", "", 0},
      {"one line without end", "a", 1},
      {"CR LF", "a\r\n", 1},
      {"empty last line", "a\r\n\r\n", 2},
      {"lone CR ends a line", "a\rb", 2},
      {"lone LF is an ordinary byte", "a\nb\n", 1},
      {"only LF", "\n", 1},
      {"only CR", "\r", 1},
      {"CR CR LF", "\r\r\n", 2},
      {"LF CR", "\n\r", 1},
      {"mixed ends", "x\r\ny\rz\r\n", 3},
      {"QEM records", Records(3), 3},
      {"last record without end", Records(3).substr(0, 3 * 128 - 2), 3},
      {"one more empty line", Records(3) + "\r\n", 4},
      {"a 254-character line in 256 bytes", std::string(254, 'x') + "\r\n", 1},
      {"62-character lines",
       std::string(4 * 64, 'x')
           .replace(62, 2, "\r\n")
           .replace(126, 2, "\r\n")
           .replace(190, 2, "\r\n")
           .replace(254, 2, "\r\n"),
       4},
      {"LF-only lines", Records(5, "\n"), 1},
      {"long line without end", std::string(big + block + 7, 'a'), 1},
  };
  // Line ends at the edges of the blocks that either reader may use.
  for (size_t edge : {size_t{16} << 10, size_t{64} << 10, block, big}) {
    // Edge minus one bytes of text puts the CR as a block's last byte and the LF as the next
    // block's first; the pair must count as one end.
    cases.push_back({"CR LF split across a block", std::string(edge - 1, 'a') + "\r\nb", 2});
    cases.push_back({"CR LF split across a block ends the file", std::string(edge - 1, 'a') + "\r\n", 1});
    cases.push_back({"last line exactly a block", std::string(edge, 'a'), 1});
    cases.push_back({"CR at a block's end, then text", std::string(edge - 1, 'a') + "\rb", 2});
    cases.push_back({"CR ending a block and the file", std::string(edge - 1, 'a') + "\r", 1});
    cases.push_back({"CR LF ending a block", std::string(edge - 2, 'a') + "\r\n\r\n", 2});
    // An LF after a block-long line is still text of that line, so the count stays 1.
    cases.push_back({"LF opening a block after text", std::string(edge, 'a') + "\nb", 1});
  }
  // Random mixes of CR, LF and text, large enough to span several blocks.
  std::mt19937 random(7);
  for (int k = 0; k < 4; ++k) {
    // Two blocks plus 3, 1003, 2003 and 3003 bytes, so each file ends in a part block.
    std::string bytes(block * 2 + 1000 * k + 3, 'a');
    for (char& c : bytes) {
      // Eight outcomes: about one byte in eight is CR, one in eight LF, the rest text.
      unsigned r = random() % 8;
      c = r == 0 ? '\r' : (r == 1 ? '\n' : 'a');
    }
    // -1 marks no known count; only agreement with the reader is checked below.
    cases.push_back({"random mix", bytes, -1});
  }
  for (const Case& c : cases) {
    const std::string path = dir.File("f.txt");
    WriteFileBytes(path, c.bytes);
    const int32_t count = TextFileRowCountFSO(path);
    EXPECT_EQ(count, ReaderCount(path)) << c.name;
    if (c.lines >= 0) {
      EXPECT_EQ(count, c.lines) << c.name;
    }
    EXPECT_EQ(TextFileRowCount(path), count) << c.name;
    BackgroundRowCount background(path);
    // All three counters must give the reader's count for every case.
    EXPECT_EQ(background.Join({}), count) << c.name;
  }
  // No readable file may raise a prompt.
  EXPECT_TRUE(env.prompts.shown.empty());
}

// Stretches of a file add up to the whole, wherever they part: every cut of
// many short mixes of text, CR and LF.
TEST(RowCount, TalliesOfStretchesAddUpToTheWhole) {
  // A fixed seed repeats the same strings on every run.
  std::mt19937 random(11);
  for (int k = 0; k < 400; ++k) {
    std::string bytes(1 + random() % 12, 'a');
    for (char& c : bytes) c = "a\r\n"[random() % 3];
    const LineTally whole = TallyOf(bytes.data(), bytes.size());
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      // The cut runs from 0 to the size inclusive, so either stretch may be empty; for "\r\n" cut
      // at 1 the joined tallies must still see one end, not two.
      const LineTally joined = TallyOf(bytes.data(), cut).Then(TallyOf(bytes.data() + cut, bytes.size() - cut));
      ASSERT_EQ(joined.Lines(), whole.Lines()) << ::testing::PrintToString(bytes) << " cut at " << cut;
      ASSERT_EQ(joined.openLine, whole.openLine) << ::testing::PrintToString(bytes) << " cut at " << cut;
      ASSERT_EQ(joined.endsInCr, whole.endsInCr) << ::testing::PrintToString(bytes) << " cut at " << cut;
    }
  }
}

TEST(RowCount, YieldsEveryFiveThousandLinesOnlyWhenInputWaits) {
  FakeEnvironment env;
  TempDir dir;
  struct Case {
    int lines;
    bool lastEnded, inputPending;
    int yields;
  };
  // Yields fall at the 5,000th and 10,000th lines: 12,000 lines give 2 while input waits and 0
  // otherwise, 4,999 give none.
  const Case cases[] = {
      {12000, true, true, 2}, {12000, true, false, 0},
      {4999, true, true, 0},  {10000, false, true, 2},  // the last line, without end, is the 10,000th
      {9999, false, true, 1},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (int i = 0; i < c.lines; ++i) bytes += "line\r\n";
    if (!c.lastEnded) bytes.resize(bytes.size() - 2);
    WriteFileBytes(dir.File("f.txt"), bytes);
    // The fake reports waiting input as asked, and its yield count restarts for each case.
    env.yield.inputPending = c.inputPending;
    env.yield.yields = 0;
    EXPECT_EQ(TextFileRowCountFSO(dir.File("f.txt")), c.lines);
    EXPECT_EQ(env.yield.yields, c.yields) << c.lines << " lines";
  }
}

TEST(RowCount, FileThatCannotBeCountedIsReportedAndRefused) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);  // no writer: must not hang
  WriteFileBytes(dir.File("locked.txt"), "a\r\n");
  ASSERT_EQ(::chmod(dir.File("locked.txt").c_str(), 0), 0);
  // Root reads the chmod 0 file anyway, so that case is added only for other users.
  const bool root = ::geteuid() == 0;  // root reads files without permission

  struct Case {
    std::string path;
    bool direct;  // the reading count called on its own
    const char* procedure;
    int32_t line, number;
  };
  // 30 and 40 are the line numbers the report must show; a fifo fails at 40 through
  // TextFileRowCountFSO but at 30 called directly.
  std::vector<Case> cases = {
      {dir.File("missing.txt"), false, "TextFileRowCountFSO", 30, err::kFileNotFound},
      {dir.File("folder"), false, "TextFileRowCountFSO", 30, err::kFileNotFound},
      {dir.File("fifo"), false, "TextFileRowCountFSO", 40, err::kPathFileAccess},
      {dir.File("missing.txt"), true, "TextFileRowCount", 30, err::kFileNotFound},
      {dir.File("fifo"), true, "TextFileRowCount", 30, err::kPathFileAccess},
  };
  if (!root) cases.push_back({dir.File("locked.txt"), false, "TextFileRowCountFSO", 40, err::kPermissionDenied});

  for (const Case& c : cases) {
    FakeEnvironment env;
    // The prompt answers on its own, so the failure path runs through without a user.
    env.prompts.answerDefault = true;
    try {
      c.direct ? TextFileRowCount(c.path) : TextFileRowCountFSO(c.path);
      ADD_FAILURE() << c.path << " was counted";
      // A count that did not fail skips the report checks below.
      continue;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number) << c.path;
    }
    // Shown and logged, and the program goes on.
    ASSERT_EQ(env.prompts.shown.size(), 1u) << c.path;
    const std::string& text = env.prompts.shown[0].text;
    // Each field of the report ends in CR LF, and QEM_ERROS.txt in the environment's folder must
    // name the procedure too.
    EXPECT_NE(text.find(std::string("Rotina:Tessivar.modMain.") + c.procedure + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Param Entr:pFilePath=" + c.path + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Erro Linha:" + std::to_string(c.line) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(ReadFileBytes(BuildPath(env.folder(), "QEM_ERROS.txt")).find(c.procedure), std::string::npos);
  }
}

// The counting thread keeps off its creator's processor where it can; the
// count is the same whether the process may use one processor or several.
TEST(RowCount, CountBesideTheCallerOnOneProcessorOrMany) {
  FakeEnvironment env;
  TempDir dir;
  const std::string path = dir.File("f.txt");
  // 5,000 ended records and an unended last line give 5,001.
  WriteFileBytes(path, Records(5000) + "last");
  cpu_set_t before{};
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
  cpu_set_t one{};
  CPU_ZERO(&one);
  // Only the processor the test thread runs on now, so on the second pass the counting thread has
  // nowhere else to go.
  CPU_SET(sched_getcpu(), &one);
  for (cpu_set_t* allowed : {&before, &one}) {
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof *allowed, allowed), 0);
    BackgroundRowCount count(path);
    EXPECT_EQ(count.Join({}), 5001);
  }
  // Restores the affinity so later tests in the process are not pinned.
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof before, &before), 0);
}

TEST(RowCount, FloatMod) {
  struct Case {
    double dividend, divisor, remainder;
  };
  // Its low seven bits are all set, so the remainder by 128 is 127.
  const double top = 9007199254740991.0;  // 2^53 - 1
  // 300 less 256 gives 44; -5 keeps the dividend's sign; 2^38 is 274,877,906,944, a multiple of
  // 128, and 64 less leaves 64.
  const Case cases[] = {
      {300, 128, 44},
      {256, 128, 0},
      {100, 128, 100},
      {-5, 128, -5},
      {0, 128, 0},
      {128, 128, 0},
      {top, 128, 127},
      {274877906944.0, 128, 0},
      {274877906880.0, 128, 64},
      {2.5, 1, 0.5},
      {-std::numeric_limits<double>::infinity(), 128, -std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatMod(c.dividend, c.divisor), c.remainder) << c.dividend;

  std::mt19937_64 random(11);
  for (int i = 0; i < 1000; ++i) {
    // Shifting off 11 bits leaves 53, so every n converts to a double exactly and n % 128 is an
    // exact reference.
    uint64_t n = random() >> 11;  // below 2^53
    EXPECT_EQ(FloatMod(static_cast<double>(n), 128.0), static_cast<double>(n % 128)) << n;
  }

  for (double divisor : {0.0, -128.0, std::nan("")}) {
    try {
      FloatMod(300, divisor);
      ADD_FAILURE() << "divisor " << divisor << " accepted";
    } catch (const Failure& f) {
      // A zero, negative or NaN divisor each fails with number 5.
      EXPECT_EQ(f.Number(), 5);
    }
  }
  // Positive infinity fails, while negative infinity came back as itself above.
  EXPECT_THROW(FloatMod(std::numeric_limits<double>::infinity(), 128), Failure);
}

}  // namespace
}  // namespace tessivar
